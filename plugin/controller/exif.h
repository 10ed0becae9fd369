// The EXIF items that describe a still.
#pragma once

#include "common/byte_reader.h"
#include "plugin/controller/portable/modes.h"
#include "plugin/platform/jpeg_library.h"

#include <optional>

namespace qv::plugin {

enum class ExposureProgram : std::uint16_t { Manual = 1, Normal = 2, ShutterPriority = 4 };

/// How a still was taken.
struct StillFacts {
    bool flashFired = false;
    AwbMode whiteBalance = AwbMode::Auto;
    MeteringMode metering = MeteringMode::Average;
    float ev = 0;
    std::int32_t iso = 0;
    std::int32_t brightness = 0;
    std::int32_t exposureTimeUs = 0;
    std::optional<ExposureProgram> program; ///< nothing: as for the last still
    std::optional<float> aperture;
    Bytes makernote;
};

class ExifWriter {
public:
    /// Null when the encoder library gives no set.
    ExifItemsPtr CreateExifItems(const StillFacts& facts);

private:
    void FillExifItems(ExifItemsPtr& items, const StillFacts& facts) const;

    // A mode that EXIF has no word for leaves the last still's value.
    std::uint16_t lightSource_ = 0;
    ExposureProgram program_ = ExposureProgram::Normal;
};

} // namespace qv::plugin
