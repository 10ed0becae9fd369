/*
 * Builds Media Foundation samples around buffers whose memory ends at an inaccessible page, and
 * reads frames, thumbnails and the flash flag back out of samples. makeSample wraps plain bytes,
 * while make2DSample spreads rows over a wider pitch; both hand their buffer to wrap. bytesOf goes
 * the other way and gives rows without padding where the buffer can copy them so.
 */
#include "sim/windows/samples.h"

#include <algorithm>

namespace sim {
namespace {

// Places the data so that its last byte lies right before a page that is reserved but never
// committed. Reading or writing past the end then faults at once, where an ordinary heap block
// might hide it.
class GuardedMemory {
public:
    explicit GuardedMemory(DWORD size) : size_(size)
    {
        constexpr DWORD kPage = 4096;
        // One page more than the whole pages in size, so there is room even for size 0. A size of
        // 5000 gets 8192 bytes and starts at 3192; 4096 also gets 8192 and starts at 4096.
        const DWORD usable = (size / kPage + 1) * kPage;
        region_ = static_cast<BYTE*>(VirtualAlloc(nullptr, usable + kPage, MEM_RESERVE, PAGE_NOACCESS));
        if (!region_ || !VirtualAlloc(region_, usable, MEM_COMMIT, PAGE_READWRITE))
            throw std::bad_alloc();
        data_ = region_ + usable - size;
    }

    // Releasing needs the address that was reserved, not that of the data, and a size of 0.
    ~GuardedMemory() { VirtualFree(region_, 0, MEM_RELEASE); }
    GuardedMemory(const GuardedMemory&) = delete;
    GuardedMemory& operator=(const GuardedMemory&) = delete;

    BYTE* data() const { return data_; }
    DWORD size() const { return size_; }

private:
    BYTE* region_;
    BYTE* data_;
    DWORD size_;
};

// Callers may pass null for results that they do not want. T is deduced from the pointer alone, so
// the value converts to it, as from bool to BOOL.
template <typename T>
HRESULT give(T* out, std::type_identity_t<T> value)
{
    if (out)
        *out = value;
    return S_OK;
}

template <typename... Others>
class Buffer : public Unknown<IMFMediaBuffer, Others...> {
public:
    explicit Buffer(DWORD size) : memory(size), length_(size) {}

    STDMETHODIMP Lock(BYTE** data, DWORD* maximum, DWORD* current) override
    {
        give(maximum, memory.size());
        give(current, length_);
        return give(data, memory.data());
    }

    STDMETHODIMP Unlock() override { return S_OK; }
    STDMETHODIMP GetCurrentLength(DWORD* length) override { return give(length, length_); }
    STDMETHODIMP SetCurrentLength(DWORD length) override { return give(&length_, length); }
    STDMETHODIMP GetMaxLength(DWORD* length) override { return give(length, memory.size()); }

    GuardedMemory memory;

private:
    DWORD length_;
};

// Keeps rows of rowBytes at a distance of pitch. An NV12 frame of 1920x1080 has 3110400 / 1920 =
// 1620 rows, chroma included, and takes 3317760 bytes at a pitch of 2048. The pitch must not be
// smaller than a row, or rows would overlap.
class Buffer2D : public Buffer<IMF2DBuffer2> {
public:
    Buffer2D(std::span<const std::uint8_t> packed, int rowBytes, int pitch)
        : Buffer(packed.size() / rowBytes * pitch), rowBytes_(rowBytes), rows_(packed.size() / rowBytes), pitch_(pitch)
    {
        constexpr BYTE kPadding = 0xEE;
        // Has to come before the copy, which writes only the rows. Code that ignores the pitch
        // then picks up 0xEE where fresh memory would have shown zeros.
        std::fill_n(memory.data(), memory.size(), kPadding);
        ContiguousCopyFrom(packed.data(), packed.size());
    }

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override
    {
        // IMF2DBuffer2 extends IMF2DBuffer, so a request for the older interface is answered with
        // the newer one.
        return Buffer::QueryInterface(iid == IID_IMF2DBuffer ? __uuidof(IMF2DBuffer2) : iid, object);
    }

    STDMETHODIMP Lock2D(BYTE** firstRow, LONG* pitch) override { return GetScanline0AndPitch(firstRow, pitch); }
    STDMETHODIMP Unlock2D() override { return S_OK; }
    STDMETHODIMP IsContiguousFormat(BOOL* contiguous) override { return give(contiguous, pitch_ == rowBytes_); }
    STDMETHODIMP GetContiguousLength(DWORD* length) override { return give(length, rowBytes_ * rows_); }
    STDMETHODIMP Copy2DTo(IMF2DBuffer2*) override { return E_NOTIMPL; }

    STDMETHODIMP GetScanline0AndPitch(BYTE** firstRow, LONG* pitch) override
    {
        give(pitch, pitch_);
        return give(firstRow, memory.data());
    }

    STDMETHODIMP Lock2DSize(MF2DBuffer_LockFlags, BYTE** firstRow, LONG* pitch, BYTE** start, DWORD* length) override
    {
        // The rows run from top to bottom, so the buffer's start and its first row are the same
        // address.
        give(start, memory.data());
        give(length, memory.size());
        return Lock2D(firstRow, pitch);
    }

    // Drops the padding. The length is not looked at: the target needs room for what
    // GetContiguousLength reports.
    STDMETHODIMP ContiguousCopyTo(BYTE* packed, DWORD) override
    {
        for (int y = 0; y < rows_; ++y)
            std::copy_n(memory.data() + y * pitch_, rowBytes_, packed + y * rowBytes_);
        return S_OK;
    }

    STDMETHODIMP ContiguousCopyFrom(const BYTE* packed, DWORD) override
    {
        for (int y = 0; y < rows_; ++y)
            std::copy_n(packed + y * rowBytes_, rowBytes_, memory.data() + y * pitch_);
        return S_OK;
    }

private:
    int rowBytes_;
    int rows_;
    int pitch_;
};

// The sample holds its own reference to the buffer, so the caller's may end afterwards.
ComPtr<IMFSample> wrap(IMFMediaBuffer* buffer, LONGLONG time)
{
    ComPtr<IMFSample> sample;
    check(MFCreateSample(&sample), "MFCreateSample");
    check(sample->AddBuffer(buffer), "AddBuffer");
    sample->SetSampleTime(time);
    sample->SetSampleDuration(kFrameDuration);
    return sample;
}

// Gives null when the sample has no such attachment; the callers decide what that means.
template <typename Interface>
ComPtr<Interface> attachment(IMFSample* sample, const wchar_t* key)
{
    ComPtr<Interface> found;
    sample->GetUnknown(guid(key), IID_PPV_ARGS(found.GetAddressOf()));
    return found;
}

} // namespace

ComPtr<IMFSample> makeSample(std::span<const std::uint8_t> bytes, LONGLONG time)
{
    const auto buffer = make<Buffer<>>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), buffer->memory.data());
    return wrap(buffer.Get(), time);
}

ComPtr<IMFSample> make2DSample(std::span<const std::uint8_t> packed, int rowBytes, int pitch, LONGLONG time)
{
    return wrap(make<Buffer2D>(packed, rowBytes, pitch).Get(), time);
}

FrameBytes bytesOf(IMFMediaBuffer* buffer)
{
    DWORD length = 0;
    // Asked first, because a plain lock of a 2D buffer may include the padding of its rows. A
    // buffer without the interface, or whose copy fails, is locked below.
    if (ComPtr<IMF2DBuffer> rows; SUCCEEDED(buffer->QueryInterface(IID_PPV_ARGS(rows.GetAddressOf())))) {
        check(rows->GetContiguousLength(&length), "GetContiguousLength");
        FrameBytes bytes(length);
        // Wine's own buffers lack this copy, but pack their rows when they are locked as plain ones.
        if (SUCCEEDED(rows->ContiguousCopyTo(bytes.data(), length)))
            return bytes;
    }
    BYTE* data = nullptr;
    check(buffer->Lock(&data, nullptr, &length), "Lock");
    // Copied before Unlock, as the pointer is only good while the buffer is locked.
    FrameBytes bytes(data, data + length);
    buffer->Unlock();
    return bytes;
}

FrameBytes bytesOf(IMFSample* sample)
{
    ComPtr<IMFMediaBuffer> buffer;
    // Only the sample's first buffer is read.
    check(sample->GetBufferByIndex(0, &buffer), "GetBufferByIndex");
    return bytesOf(buffer.Get());
}

Thumbnail thumbnailOf(IMFSample* still)
{
    const auto buffer = attachment<IMFMediaBuffer>(still, L"{74BBC85C-C8BB-42DC-B586-DA17FFD35DCC}");
    const auto type = attachment<IMFMediaType>(still, L"{61AD5420-EBF8-4143-89AF-6BF25F672DEF}");
    // The thumbnail needs both its bytes and its type; if either is absent the result is an empty
    // one.
    return buffer && type ? Thumbnail{formatOf(type.Get()), bytesOf(buffer.Get())} : Thumbnail{};
}

bool flashFlagOf(IMFSample* still)
{
    const auto metadata = attachment<IMFAttributes>(still, L"{2EBE23A8-FAF5-444A-A6A2-EB810880AB5D}");
    UINT32 flag = 0;
    // Missing metadata throws like a missing flag does, so false means that the flag was there and
    // zero.
    check(metadata ? metadata->GetUINT32(guid(L"{0F9DD6C6-6003-45D8-BD59-F1F53E3D04E8}"), &flag) : E_FAIL,
          "reading the flash flag");
    return flag != 0;
}

} // namespace sim
