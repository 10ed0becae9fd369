#include "plugin/platform/media_buffer.h"

#include "plugin/platform/hresult.h"

#include <algorithm>
#include <cstdlib>

namespace qv::plugin {
namespace {

/// No camera has frames beyond this, and products of such sizes cannot overflow.
constexpr std::uint32_t kLongestEdge = 0xFFFF;

std::uint64_t magnitude(LONG stride)
{
    return static_cast<std::uint64_t>(std::llabs(stride));
}

/// From the start of the row that lies first in memory to the end of the one that lies last.
std::uint64_t extent(const FrameGeometry& geometry, std::uint64_t rowDistance)
{
    return geometry.rows() == 0 ? 0 : rowDistance * (geometry.rows() - 1) + geometry.rowBytes();
}

bool isPlausible(const FrameGeometry& geometry)
{
    return geometry.size.width <= kLongestEdge && geometry.size.height <= kLongestEdge;
}

/// A producer that states no length is taken to have filled the buffer.
DWORD validLength(DWORD current, DWORD maximum)
{
    return current == 0 ? maximum : std::min(current, maximum);
}

} // namespace

std::uint64_t FrameGeometry::rowBytes() const
{
    switch (format) {
    case StreamFormat::Yuy2:
        return 2 * std::uint64_t{size.width};
    case StreamFormat::Yv12:
    case StreamFormat::Nv12:
    case StreamFormat::RawBayer:
        return size.width;
    default:
        return 0;
    }
}

std::uint64_t FrameGeometry::rows() const
{
    const std::uint64_t height = size.height;
    if (format == StreamFormat::Nv12 || format == StreamFormat::Yv12)
        return height + height / 2;
    return rowBytes() == 0 ? 0 : height;
}

HRESULT getFrameGeometry(IMFMediaType* type, FrameGeometry& geometry)
{
    FrameGeometry found{ClassifyMediaType(type)};
    QV_RETURN_IF_FAILED(GetDefaultStride(type, &found.defaultStride));
    QV_RETURN_IF_FAILED(getFrameSize(type, found.size));
    if (!isPlausible(found))
        return MF_E_INVALIDMEDIATYPE;
    geometry = found;
    return S_OK;
}

HRESULT checkBufferLength(IMFMediaBuffer* buffer, const FrameGeometry& geometry)
{
    DWORD length = 0;
    std::uint64_t rowDistance = geometry.rowBytes();
    if (ComPtr<IMF2DBuffer> buffer2D; SUCCEEDED(buffer->QueryInterface(IID_PPV_ARGS(buffer2D.GetAddressOf())))) {
        QV_RETURN_IF_FAILED(buffer2D->GetContiguousLength(&length));
    } else {
        DWORD maximum = 0;
        QV_RETURN_IF_FAILED(buffer->GetCurrentLength(&length));
        QV_RETURN_IF_FAILED(buffer->GetMaxLength(&maximum));
        length = validLength(length, maximum);
        rowDistance = std::max(rowDistance, magnitude(geometry.defaultStride));
    }
    return isPlausible(geometry) && extent(geometry, rowDistance) <= length ? S_OK : MF_E_BUFFERTOOSMALL;
}

MediaBufferLock::MediaBufferLock(IMFMediaBuffer* buffer) : buffer_(buffer)
{
    buffer->QueryInterface(IID_PPV_ARGS(buffer2D_.GetAddressOf()));
}

HRESULT MediaBufferLock::Lock(const FrameGeometry& geometry, Access access)
{
    Unlock();
    QV_RETURN_IF_FAILED(checkBufferLength(buffer_.Get(), geometry));
    QV_RETURN_IF_FAILED(buffer2D_ ? lock2D(geometry, access) : lockPlain(geometry));
    locked_ = true;
    if (holds(geometry))
        return S_OK;
    Unlock();
    return MF_E_BUFFERTOOSMALL;
}

void MediaBufferLock::Unlock()
{
    if (locked_ && buffer2D_)
        buffer2D_->Unlock2D();
    else if (locked_)
        buffer_->Unlock();
    locked_ = false;
    firstRow_ = nullptr;
}

HRESULT MediaBufferLock::lockPlain(const FrameGeometry& geometry)
{
    BYTE* start = nullptr;
    DWORD maximum = 0;
    DWORD current = 0;
    QV_RETURN_IF_FAILED(buffer_->Lock(&start, &maximum, &current));
    length_ = validLength(current, maximum);
    stride_ = geometry.defaultStride;
    const bool bottomUp = stride_ < 0 && geometry.size.height > 0;
    firstRowOffset_ = bottomUp ? magnitude(stride_) * (geometry.size.height - 1) : 0;
    firstRow_ = start && firstRowOffset_ <= length_ ? start + firstRowOffset_ : nullptr;
    return S_OK;
}

HRESULT MediaBufferLock::lock2D(const FrameGeometry& geometry, Access access)
{
    DWORD length = 0;
    if (ComPtr<IMF2DBuffer2> sized; SUCCEEDED(buffer2D_.As(&sized))) {
        const auto flags = access == Access::Read ? MF2DBuffer_LockFlags_Read : MF2DBuffer_LockFlags_ReadWrite;
        BYTE* start = nullptr;
        QV_RETURN_IF_FAILED(sized->Lock2DSize(flags, &firstRow_, &stride_, &start, &length));
        firstRowOffset_ = reinterpret_cast<std::uintptr_t>(firstRow_) - reinterpret_cast<std::uintptr_t>(start);
        length_ = length;
        return S_OK;
    }

    // The older interface tells only the length without padding. That gives the number of rows.
    QV_RETURN_IF_FAILED(buffer2D_->GetContiguousLength(&length));
    QV_RETURN_IF_FAILED(buffer2D_->Lock2D(&firstRow_, &stride_));
    const bool bottomUp = stride_ < 0 && geometry.size.height > 0;
    firstRowOffset_ = bottomUp ? magnitude(stride_) * (geometry.size.height - 1) : 0;
    length_ = std::max<std::uint64_t>(length, extent(geometry, magnitude(stride_)));
    return S_OK;
}

bool MediaBufferLock::holds(const FrameGeometry& geometry) const
{
    if (!firstRow_ || firstRowOffset_ > length_ || magnitude(stride_) < geometry.rowBytes())
        return false;
    const std::uint64_t needed = extent(geometry, magnitude(stride_));
    if (stride_ >= 0)
        return needed <= bytesFromFirstRow();
    return geometry.rowBytes() <= bytesFromFirstRow() && needed - geometry.rowBytes() <= firstRowOffset_;
}

} // namespace qv::plugin
