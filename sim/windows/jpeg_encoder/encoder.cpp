// A stand-in for libjpegencoder.dll on stb's JPEG writer. The order of the virtual functions is the library's
// interface.
#include "sim/windows/jpeg_encoder/controls.h"
#include "sim/windows/jpeg_encoder/exif.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace sim {

using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;

// One set for the whole DLL: every encoder and item set reads or counts in it, and
// GetEncoderControls hands out its address.
EncoderControls controls;

// Copies the bytes, so the record needs neither a declared type nor an aligned field.
template <typename T>
T fieldAt(const void* record, int offset)
{
    T value;
    std::memcpy(&value, static_cast<const char*>(record) + offset, sizeof value);
    return value;
}

/// With the full-range matrix of JPEG, so that the file's luma is the frame's.
Bytes toRgb(const std::uint8_t* nv12, int width, int height)
{
    Bytes rgb(3 * width * height);
    std::uint8_t* out = rgb.data();
    for (int y = 0; y < height; ++y) {
        // The chroma plane follows the height rows of luma, and each of its rows serves two of
        // them.
        const std::uint8_t* chroma = nv12 + (height + y / 2) * width;
        for (int x = 0; x < width; ++x) {
            // Fixed point with 16 fractional bits, where 0x8000 is the half that makes the later
            // shift round. Luma 100 with a V byte of 138 gives red (6553600 + 32768 + 10 * 91881)
            // >> 16 = 114.
            const int luma = (nv12[y * width + x] << 16) + 0x8000;
            // Two neighbours share a pair of bytes: pixels 4 and 5 both take U from byte 4 and V
            // from byte 5.
            const int u = chroma[x & ~1] - 128;
            const int v = chroma[x | 1] - 128;
            for (const int value : {luma + 91881 * v, luma - 22554 * u - 46802 * v, luma + 116130 * u})
                *out++ = static_cast<std::uint8_t>(std::clamp(value >> 16, 0, 255));
        }
    }
    return rgb;
}

} // namespace

// The two unused functions hold the places before AddItem in the virtual table, so removing or
// moving them would send callers to the wrong function.
class ItemSet final {
public:
    virtual void unusedFirst() { std::abort(); }
    virtual void unusedSecond() { std::abort(); }
    virtual int __thiscall AddItem(std::uint32_t tag, const void* value, std::uint32_t count)
    {
        return exif.add(tag, value, count) ? kOk : kFailed;
    }

    Exif exif;
};

class Encoder final {
public:
    virtual int __thiscall Init(const void* settings)
    {
        ++controls.initCalls;
        // A nonzero width marks an encoder that is already set up; it refuses another Init until
        // Deinit clears the size. Refused calls are counted too.
        if (controls.failInit || width_ != 0)
            return kFailed;
        // The size has to be stored first, as Configure compares the settings with it.
        width_ = fieldAt<std::uint16_t>(settings, 8);
        height_ = fieldAt<std::uint16_t>(settings, 10);
        return Configure(settings);
    }

    virtual void unusedAfterInit() { std::abort(); }

    virtual int __thiscall GetCapabilities(std::uint16_t* capabilities)
    {
        capabilities[1] = controls.maxWidth;
        capabilities[2] = controls.maxHeight;
        return kOk;
    }

    /// A failed encode leaves an earlier JPEG where it is.
    virtual int __thiscall Encode(const void* input, const ItemSet* items)
    {
        // Takes only NV12 without padding: the row length must equal the width, and 1920x1080
        // needs exactly 3110400 bytes. The pointer at offset 0 ends where the length begins at 4,
        // which fits 32-bit pointers.
        const bool evenSize = width_ > 0 && width_ % 2 == 0 && height_ % 2 == 0;
        if (controls.failEncode || !evenSize || fieldAt<int>(input, 4) != width_ * height_ * 3 / 2 ||
            fieldAt<int>(input, 8) != width_)
            return kFailed;

        // The callback only appends, so an earlier JPEG has to go first.
        jpeg_.clear();
        const auto append = [](void* file, void* data, int size) {
            const auto* bytes = static_cast<const std::uint8_t*>(data);
            static_cast<Bytes*>(file)->insert(static_cast<Bytes*>(file)->end(), bytes, bytes + size);
        };
        const Bytes rgb = toRgb(fieldAt<const std::uint8_t*>(input, 0), width_, height_);
        if (!stbi_write_jpg_to_func(append, &jpeg_, width_, height_, 3, rgb.data(), quality_))
            return kFailed;
        if (items) {
            constexpr int kStartMarkerSize = 2;
            const Bytes segment = items->exif.segment();
            // The EXIF segment goes right behind the two bytes of the start marker, ahead of the
            // segments that stb wrote.
            jpeg_.insert(jpeg_.begin() + kStartMarkerSize, segment.begin(), segment.end());
        }
        controls.lastQuality = quality_;
        pollsLeft_ = controls.pollsUntilReady;
        return kOk;
    }

    virtual int __thiscall GetOutput(std::uint8_t** data, std::uint32_t* size)
    {
        // With pollsUntilReady at 2, two calls fail and the third succeeds. Without a JPEG no poll
        // is used up. The data stays the encoder's and is valid until the next Encode,
        // ReleaseOutput or Deinit.
        if (jpeg_.empty() || pollsLeft_-- > 0)
            return kFailed;
        *data = jpeg_.data();
        *size = jpeg_.size();
        return kOk;
    }

    virtual void __thiscall ReleaseOutput() { jpeg_ = Bytes(); }

    virtual void unusedAfterRelease() { std::abort(); }

    virtual void __thiscall Deinit()
    {
        width_ = height_ = 0;
        ReleaseOutput();
    }

    // Also changes the quality of a running encoder, from the next Encode on. The size cannot
    // change here: the pair at 12 and 14 has to match the one that Init stored.
    virtual int __thiscall Configure(const void* settings)
    {
        quality_ = fieldAt<std::uint16_t>(settings, 16);
        const bool sameSize =
            fieldAt<std::uint16_t>(settings, 12) == width_ && fieldAt<std::uint16_t>(settings, 14) == height_;
        return sameSize && fieldAt<std::uint16_t>(settings, 18) == 1 ? kOk : kFailed;
    }

private:
    int width_ = 0;
    int height_ = 0;
    int quality_ = 0;
    int pollsLeft_ = 0;
    Bytes jpeg_;
};

extern "C" {

[[gnu::dllexport]] void __cdecl CreateJPEGEncoder(Encoder** encoder)
{
    *encoder = new Encoder;
    ++controls.liveEncoders;
}

[[gnu::dllexport]] void __cdecl DestroyJPEGEncoder(Encoder** encoder)
{
    // Counts only a real encoder, so a second call with the pointer that was set to null changes
    // nothing.
    controls.liveEncoders -= *encoder != nullptr;
    delete *encoder;
    *encoder = nullptr;
}

[[gnu::dllexport]] void __cdecl CreateExifItems(ItemSet** items)
{
    *items = new ItemSet;
    ++controls.liveItemSets;
}

[[gnu::dllexport]] void __cdecl DestroyExifItems(ItemSet** items)
{
    controls.liveItemSets -= *items != nullptr;
    delete *items;
    *items = nullptr;
}

/// The stand-in's own addition.
[[gnu::dllexport]] EncoderControls* __cdecl GetEncoderControls()
{
    return &controls;
}
}

} // namespace sim
