// Access to the pixels of a media buffer. Every frame is checked against its buffer here, before anybody touches it.
#pragma once

#include "plugin/platform/media_type.h"

#include <cstddef>
#include <cstdint>

namespace qv::plugin {

/// How the frames of a media type lie in a buffer.
struct FrameGeometry {
    StreamFormat format = StreamFormat::Other;
    FrameSize size;
    LONG defaultStride = 0; ///< of a plain buffer; a 2-D buffer has a pitch of its own

    /// Bytes that a row must have at least; 0 for a format of which nothing is known.
    std::uint64_t rowBytes() const;
    /// Rows of all planes together, each `defaultStride` apart.
    std::uint64_t rows() const;
};

/// Fails when the type has no frame size, or no stride can be found for it.
HRESULT getFrameGeometry(IMFMediaType* type, FrameGeometry& geometry);

/// MF_E_BUFFERTOOSMALL unless the buffer is long enough for a frame. Does not lock it.
HRESULT checkBufferLength(IMFMediaBuffer* buffer, const FrameGeometry& geometry);

/// Locks a buffer, through its 2-D interface when it has one, until it goes out of scope.
class MediaBufferLock {
public:
    enum class Access { Read, ReadWrite };

    explicit MediaBufferLock(IMFMediaBuffer* buffer);
    ~MediaBufferLock() { Unlock(); }
    MediaBufferLock(const MediaBufferLock&) = delete;
    MediaBufferLock& operator=(const MediaBufferLock&) = delete;

    /// MF_E_BUFFERTOOSMALL, and nothing stays locked, unless all rows of the frame lie within the buffer.
    HRESULT Lock(const FrameGeometry& geometry, Access access = Access::Read);
    void Unlock();

    std::uint8_t* firstRow() const { return firstRow_; }
    LONG stride() const { return stride_; }
    /// Bytes from the first row to the end of the buffer.
    std::size_t bytesFromFirstRow() const { return length_ - firstRowOffset_; }

private:
    HRESULT lockPlain(const FrameGeometry& geometry);
    HRESULT lock2D(const FrameGeometry& geometry, Access access);
    bool holds(const FrameGeometry& geometry) const;

    ComPtr<IMFMediaBuffer> buffer_;
    ComPtr<IMF2DBuffer> buffer2D_;
    bool locked_ = false;
    std::uint8_t* firstRow_ = nullptr;
    LONG stride_ = 0;
    std::uint64_t firstRowOffset_ = 0;
    std::uint64_t length_ = 0;
};

} // namespace qv::plugin
