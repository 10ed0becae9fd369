// "libjpegencoder.dll", the external library that encodes stills and holds their EXIF items.
//
// Its objects are called through their tables, so the order of the virtual functions below is fixed.
#pragma once

#include "plugin/platform/handles.h"

#include <qv/types.h>

#include <cstdint>
#include <memory>

namespace qv::plugin {

struct JpegEncoderSettings {
    std::uint32_t reserved[2] = {};
    std::uint16_t sourceWidth = 0;
    std::uint16_t sourceHeight = 0;
    std::uint16_t outputWidth = 0;
    std::uint16_t outputHeight = 0;
    std::uint16_t quality = 90;
    std::uint16_t alwaysOne = 1;
};
QV_PIN_SIZE(JpegEncoderSettings, 20);
QV_PIN_OFFSET(JpegEncoderSettings, quality, 16);

/// An NV12 image without padding.
struct JpegEncoderInput {
    const std::uint8_t* image;
    std::uint32_t size;
    std::uint32_t width;
};
QV_PIN_SIZE_32(JpegEncoderInput, 12);

struct JpegEncoderCapabilities {
    std::uint16_t reserved = 0;
    std::uint16_t maxWidth = 0;
    std::uint16_t maxHeight = 0;
};
QV_PIN_SIZE(JpegEncoderCapabilities, 6);

class ExifItems {
    virtual void notCalledFirst() = 0;
    virtual void notCalledSecond() = 0;

public:
    /// `count` is in units of the tag's EXIF type. The library may read the value for as long as the set lives.
    virtual int __thiscall AddItem(std::uint32_t tag, const void* value, std::uint32_t count) = 0;
};

/// Each function that has a result answers 0 for success.
class JpegEncoder {
public:
    virtual int __thiscall Init(JpegEncoderSettings* settings) = 0;
    virtual void notCalledAfterInit() = 0;
    virtual int __thiscall GetCapabilities(JpegEncoderCapabilities* capabilities) = 0;
    /// Starts an encode. Neither the image nor the items are needed once it returns.
    virtual int __thiscall Encode(JpegEncoderInput* input, ExifItems* items) = 0;
    /// Fails for as long as the JPEG is not ready.
    virtual int __thiscall GetOutput(std::uint8_t** data, std::uint32_t* size) = 0;
    virtual void __thiscall ReleaseOutput() = 0;
    virtual void notCalledAfterRelease() = 0;
    virtual void __thiscall Deinit() = 0;
    virtual int __thiscall Configure(JpegEncoderSettings* settings) = 0;
};

/// Gives an object back to the library, and keeps the library loaded until then.
template <typename Object>
struct JpegLibraryDeleter {
    UniqueLibrary library;
    void(__cdecl* destroy)(Object**) = nullptr;
    std::shared_ptr<const void> borrowed; ///< what the object points to

    void operator()(Object* object) const
    {
        if (destroy)
            destroy(&object);
    }
};

using JpegEncoderPtr = std::unique_ptr<JpegEncoder, JpegLibraryDeleter<JpegEncoder>>;
using ExifItemsPtr = std::unique_ptr<ExifItems, JpegLibraryDeleter<ExifItems>>;

/// Both give null when the library is missing. It is looked for beside this module, beside the program and in the
/// system folder; never in the current folder.
JpegEncoderPtr makeJpegEncoder();
ExifItemsPtr makeExifItems();

} // namespace qv::plugin
