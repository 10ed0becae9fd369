/*
 * Judges the frame as a whole, by its colour, its bright regions, its tones over time, or its
 * motion. Landscape and backlight are decided from a single frame. Fireworks and action carry
 * state from call to call, so their answers depend on how often and in what order they are asked.
 * A frame on which they are not called leaves no trace in them.
 */
#include "aiq/dsd/scene_cues.h"

#include "common/maths.h"

#include <algorithm>

namespace qv::aiq::dsd {
namespace {

using Color = std::array<float, 3>;

// The sky is judged under a fixed daylight correction: white balance itself may be misled by it.
constexpr Color kDaylightGains{1.4737550F, 1, 1.4505920F};
// Each row yields one output channel and sums to about 1, so a balanced grey stays grey.
constexpr Matrix3 kDaylightMatrix{2.057098F,  -0.772034F, -0.285049F, //
                                  -0.401871F, 1.559662F,  -0.157837F, //
                                  -0.070908F, -0.522766F, 1.593658F};

Color colorOfTopThird(const ColorGrid& grid)
{
    std::array<int, 3> sums{};
    // The cells are taken from the start of the grid, which is the top of the frame.
    for (const ColorCell& cell : grid.cells.first(grid.cells.size() / 3))
        sums = {sums[0] + cell.r, sums[1] + greenOf(cell), sums[2] + cell.b};

    const float cellCount = static_cast<float>(grid.cells.size()) / 3;
    Color corrected{};
    for (std::size_t from = 0; from < sums.size(); ++from) {
        // A channel is held to 255 before the matrix mixes it into the others: a mean blue of 200
        // would otherwise count as 290.
        const float balanced = std::min(static_cast<float>(sums[from]) / cellCount * kDaylightGains[from], 255.0F);
        for (std::size_t to = 0; to < corrected.size(); ++to)
            corrected[to] += kDaylightMatrix[3 * to + from] * balanced;
    }
    return corrected;
}

} // namespace

bool isLandscape(const Observation& seen)
{
    constexpr std::int32_t kDaylightBrightness = 20000;
    constexpr float kMinBlueOverRed = 1.5F;
    constexpr float kMinBlueOverGreen = 1.25F;
    if (!seen.frame.colorGrid() || seen.frame.brightness() <= kDaylightBrightness || !seen.isDistant())
        return false;
    const auto [red, green, blue] = colorOfTopThird(*seen.frame.colorGrid());
    // The matrix has negative terms and can push red or green to 0 or below; the floor of 1 keeps
    // the ratios finite and positive.
    return blue / std::max(red, 1.0F) >= kMinBlueOverRed && blue / std::max(green, 1.0F) >= kMinBlueOverGreen;
}

bool isBacklit(const Observation& seen)
{
    constexpr int kMinPercent = 15;
    constexpr int kMaxPercent = 90;
    constexpr int kMinRatio = 5;
    constexpr int kMinDifference = 50;
    const BrightRegions* regions = seen.frame.brightRegions();
    if (!regions || regions->bright.percent < kMinPercent || regions->bright.percent > kMaxPercent)
        return false;
    const int bright = regions->bright.meanLevel;
    const int dark = regions->dark.meanLevel;
    // Multiplying instead of dividing allows a dark level of 0. The difference rules out dim
    // frames: 40 against 5 has the ratio but differs by only 35.
    return bright >= kMinRatio * dark && bright - dark >= kMinDifference;
}

FireworkDetector::Sky FireworkDetector::skyOf(const Observation& seen)
{
    constexpr int kBlackLevel = 20;
    constexpr int kBurstLevel = 241;
    constexpr std::int32_t kNightBrightness = 100;
    constexpr std::int32_t kBurstBrightness = 700;
    const int highlights = seen.percentile(0.99F);
    const std::int32_t brightness = seen.frame.brightness();
    if (highlights < kBlackLevel && brightness < kNightBrightness)
        return Sky::Dark;
    const bool burst = seen.percentile(0.5F) < kBlackLevel && highlights >= kBurstLevel &&
                       brightness < kBurstBrightness && seen.isDistant();
    return burst ? Sky::Burst : Sky::Other;
}

bool FireworkDetector::detect(const Observation& seen)
{
    constexpr int kMinBursts = 8;
    // Returns before the history is touched, so a frame with faces neither extends nor breaks a
    // run.
    if (seen.hasFaces())
        return false;
    const Sky sky = skyOf(seen);
    // The history starts as Other, so the first 24 recorded frames cannot be detected. The present
    // sky is tested against the earlier ones before it replaces the oldest, so a burst counts
    // towards the eight only from the next call.
    const bool detected = sky != Sky::Other && std::ranges::count(earlier_, Sky::Other) == 0 &&
                          std::ranges::count(earlier_, Sky::Burst) >= kMinBursts;
    earlier_[oldest_] = sky;
    oldest_ = (oldest_ + 1) % earlier_.size();
    return detected;
}

bool ActionDetector::detect(const Observation& seen, bool ongoing)
{
    constexpr int kStartPercent = 26;
    constexpr int kKeepPercent = 18;
    // The first call takes no reading and sees 0. The calls between readings reuse the last one.
    if (due_)
        motionPercent_ = seen.motionPercent;
    due_ = !due_;
    // A reading of 20 keeps action going but cannot start it.
    return motionPercent_ >= (ongoing ? kKeepPercent : kStartPercent);
}

} // namespace qv::aiq::dsd
