// White balance's tuning, derived from the module's colour model.
#pragma once

#include "sim/camera/colour.h"
#include "sim/tuning/container_writer.h"

#include <functional>

namespace sim {

/// The tables of record 0x104. As constructed, they describe the simulated module.
struct WhiteBalanceTables {
    /// The lights that occur at a scene brightness.
    struct BrightnessRange {
        std::uint32_t brightness = 0;
        int lowestKelvin = 0;
        int highestKelvin = 0;
    };

    /// Bands around the black bodies' white points.
    struct Locus {
        std::uint32_t brightness = 0;
        double magentaFactor = 1; ///< scales both ratios of every point
    };

    /// The tint that a grey keeps under a light, and the percentage of white balance in dim and in bright scenes.
    struct Preference {
        int kelvin = 0;
        WhitePoint tint;
        std::uint32_t dimBrightness = 0;
        std::uint32_t brightBrightness = 0;
        int dimPercent = 100;
        int brightPercent = 100;
    };

    /// Descending, and about 20 mired apart.
    std::vector<int> kelvins{12000, 10000, 8500, 7400, 6500, 5700, 5000, 4500, 4000, 3700,
                             3400,  3100,  2856, 2700, 2500, 2300, 2150, 2000, 1900, 1800};
    std::vector<BrightnessRange> brightnessRanges;
    std::vector<Locus> loci{Locus{}};
    /// The outline of acceptable skin colours, in linear sRGB: around surface::kSkin and surface::kDarkSkin.
    std::vector<WhitePoint> skinColours{{1.4, 0.6}, {1.4, 0.85}, {2.4, 0.85}, {2.4, 0.5}};
    std::vector<Preference> preferences;
    /// What a grey shows under a black body: the module's own, or that of another camera's filters.
    std::function<WhitePoint(double kelvin)> whitePointAt = whitePoint;
};

/// Record 0x104 in its latest version, with the library's default for every setting but the locus's resolution.
TuningRecord whiteBalanceRecord(const WhiteBalanceTables& tables = {});

/// Offsets in that record, for tests that edit it.
namespace white_balance_offset {
constexpr std::size_t kLevel = 0x08;
constexpr std::size_t kMargins = 0x0A;
constexpr std::size_t kBoxWidening = 0x26;
constexpr std::size_t kLocusPointCount = 0x2A;
constexpr std::size_t kGamutCeiling = 0x32;
constexpr std::size_t kTableCounts = 0x46;
constexpr std::size_t kTables = 0x4E;
} // namespace white_balance_offset

} // namespace sim
