#include "sim/tuning/picture_records.h"

#include "sim/camera/colour.h"
#include "sim/camera/module.h"

#include <algorithm>
#include <array>

namespace sim {
namespace {

/// Each entry's curve is the sRGB curve raised to a power.
constexpr std::array kExponents{1.0, 0.85, 1.15};
constexpr double kUnityGain = 58; ///< of the gain curve

double tone(double level, int entry)
{
    return std::pow(srgbEncode(static_cast<float>(level)), kExponents.at(entry % kExponents.size()));
}

void writeEntry(ByteWriter& out, int entry, const ToneSetup& setup)
{
    out.u16(entry);
    for (int i = 0; i < setup.toneLength; ++i)
        out.u16(std::lround(255 * tone(i / std::max(setup.toneLength - 1.0, 1.0), entry)));
    for (int i = 0; i < setup.gainLength; ++i) {
        const double level = std::max(i, 1) / std::max(setup.gainLength - 1.0, 1.0);
        out.u16(std::lround(kUnityGain * tone(level, entry) / level));
    }
}

} // namespace

TuningRecord toneRecord(const ToneSetup& setup)
{
    constexpr int kAdaptive = 2;
    const auto share = [](double value) { return fixedPoint(value, 16); };
    ByteWriter out = recordBody().u16(kAdaptive);
    out.u16s({share(0.999), share(0.993)});                      // the percentiles of the white point
    out.u16s({share(0.19), share(0.14), share(setup.minWhite)}); // its headroom, and its minimum
    out.u16s({share(0.005), share(0.012), share(0.034)});        // the black point's percentile, offset and maximum
    out.u16s({10, 100});                                         // the brightness over which the stretch sets in
    out.u16s({setup.toneLength, setup.gainLength, setup.entryCount});
    for (int entry = 0; entry < setup.entryCount; ++entry)
        writeEntry(out, entry, setup);
    out.u16s({1280, 3840, 1500, 5000, 10, 200, 128}); // the ramps of the blend, and half a second of smoothing
    return {0x102, 101, out.bytes()};
}

TuningRecord shadingControlRecord(ShadingControl control)
{
    return {0x106, 100, recordBody().u16s({static_cast<int>(control), 6553, 1000, 300}).bytes()};
}

TuningRecord shadingGridsRecord(const std::vector<ShadingLight>& lights, int width, int height)
{
    constexpr int kPerLight = 1;
    ByteWriter out = recordBody().u16s({kPerLight, std::ssize(lights), width, height});
    for (const ShadingLight& light : lights) {
        const CieXy colour = planckianXy(light.kelvin);
        out.u16s({light.type, 0, fixedPoint(colour.x, 16), fixedPoint(colour.y, 16)});
        for (int channel = 0; channel < module::kChannelCount; ++channel) {
            for (int cell = 0; cell < width * height; ++cell) {
                const int row = cell / width;
                const double x = cell % width / std::max(width - 1.0, 1.0);
                const double y = row / std::max(height - 1.0, 1.0);
                out.u16(fixedPoint(module::shadingGain(channel, light.shadingKelvin, x, y), 12));
            }
        }
    }
    return {10, 100, out.bytes()};
}

} // namespace sim
