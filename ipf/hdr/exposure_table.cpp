#include "ipf/hdr/exposure_table.h"

#include "common/numeric.h"
#include "kpl/image.h"
#include "kpl/memory.h"

#include <cmath>
#include <numeric>
#include <optional>
#include <utility>

namespace qv::hdr {
namespace {

constexpr int kWhite = kLevelCount - 1;

void countRegion(const std::uint8_t* luma, int step, int width, int height, qv_hdr_exposure_table& table)
{
    kplImageHistogramEvenBytes(luma, step, width, height, table.histogram.data(), table.levelBounds.data(),
                               kLevelCount + 1, 0, kLevelCount);
}

/// Empties whole bins from `end` inward until `mass` samples are taken, and adds them to the next bin. Returns how
/// far that bin is from the end.
template <typename Iterator>
int pileUpTail(Iterator end, std::int32_t mass)
{
    std::int32_t taken = 0;
    int depth = 0;
    while (taken < mass && depth < kLevelCount)
        taken += std::exchange(end[depth++], 0);
    depth = std::min(depth, kWhite);
    end[depth] += taken;
    return depth;
}

/// Trims the same end of both histograms by the larger of their masses in the outermost `width` bins.
template <typename Iterator>
int trimTail(Iterator frame, Iterator anchor, int width)
{
    const std::int32_t mass =
        std::max(std::accumulate(frame, frame + width, 0), std::accumulate(anchor, anchor + width, 0));
    pileUpTail(anchor, mass);
    return pileUpTail(frame, mass);
}

/// The levels between which nearly all of an image lies; 256 for one that the mapping never reaches.
struct Spread {
    int dark;
    int bright;
};

Spread spreadOf(const qv_hdr_exposure_table& table)
{
    constexpr int kDarkShare = 2;
    constexpr int kBrightShare = 253;
    const auto firstReaching = [&table](int share) {
        const auto level = std::ranges::find_if(table.mapping, [share](int value) { return value >= share; });
        return static_cast<int>(level - table.mapping.begin());
    };
    return {firstReaching(kDarkShare), firstReaching(kBrightShare)};
}

/// Piecewise linear, through black, the two ends of the spread and white.
double stretch(int level, Spread from, Spread to)
{
    const auto along = [level](int start, int end, int newStart, int newEnd) {
        return static_cast<double>(newEnd - newStart) / (end - start) * (level - start) + newStart;
    };
    if (level < from.dark)
        return along(0, from.dark, 0, to.dark);
    if (level > from.bright)
        return along(from.bright, kWhite, to.bright, kWhite);
    return along(from.dark, from.bright, to.dark, to.bright);
}

/// The levels that hold samples, from the lowest to the highest; none in an empty histogram.
std::optional<LevelRange> occupiedLevels(const LevelCounts& histogram)
{
    const auto isOccupied = [](std::int32_t count) { return count > 0; };
    const auto lowest = std::ranges::find_if(histogram, isOccupied);
    if (lowest == histogram.end())
        return std::nullopt;
    const auto highest = std::ranges::find_if(histogram.rbegin(), histogram.rend(), isOccupied);
    return LevelRange{static_cast<std::uint8_t>(lowest - histogram.begin()),
                      static_cast<std::uint8_t>(kWhite - (highest - histogram.rbegin()))};
}

/// The anchor's own levels, within those that its trimming left: what was cut from its tails lies on the level where
/// the cut was, as in the frame matched to it.
LevelCounts ownLevels(const LevelCounts& histogram)
{
    const LevelRange occupied = occupiedLevels(histogram).value_or(LevelRange{0, kWhite});
    LevelCounts levels;
    for (int level = 0; level < kLevelCount; ++level)
        levels[level] = std::clamp(level, int{occupied.low}, int{occupied.high});
    return levels;
}

/// The levels of `band` as the pyramid shows them through `levels`, less those where trimming piled up a tail: what
/// one frame or the other clipped lies there.
LevelRange pyramidBand(LevelRange band, const LevelCounts& levels)
{
    const bool hasLowPile = band.low > 0;
    const bool hasHighPile = band.high < kWhite;
    return {static_cast<std::uint8_t>(std::min(levels[band.low] + (hasLowPile ? 1 : 0), kWhite)),
            static_cast<std::uint8_t>(std::max(levels[band.high] - (hasHighPile ? 1 : 0), 0))};
}

} // namespace

bool countLevels(const std::uint8_t* luma, Geometry geometry, qv_hdr_exposure_table& table, Sampling sampling)
{
    const auto width = static_cast<int>(geometry.width);
    const auto height = static_cast<int>(geometry.height);
    const auto stride = static_cast<int>(geometry.stride);
    if (sampling == Sampling::Full) {
        table.sampleCount = width * height;
        countRegion(luma, stride, width, height, table);
        return true;
    }

    table.sampleCount = width * height / 4;
    int step = 0;
    const KplBuffer<std::uint8_t> half(kplImageAllocBytes(width / 2, height / 2, &step));
    if (!half)
        return false;
    for (int y = 0; y < height / 2; ++y) {
        for (int x = 0; x < width / 2; ++x)
            half[y * step + x] = luma[2 * (y * stride + x)];
    }
    countRegion(half.get(), step, width / 2, height / 2, table);
    return true;
}

void accumulateLevels(qv_hdr_exposure_table& table)
{
    float share = 0;
    for (int level = 0; level < kLevelCount; ++level) {
        share += static_cast<float>(static_cast<double>(table.histogram[level]) / table.sampleCount);
        table.mapping[level] = saturate<std::int32_t>(share * kWhite);
    }
    table.sampleBits = 8;
}

LevelCounts matchedLevels(const LevelCounts& frame, const LevelCounts& anchor)
{
    const auto total = [](const LevelCounts& histogram) {
        return std::accumulate(histogram.begin(), histogram.end(), std::int64_t{0});
    };
    const std::int64_t frameTotal = total(frame);
    const std::int64_t anchorTotal = total(anchor);
    const std::optional<LevelRange> occupied = occupiedLevels(anchor);
    LevelCounts levels;
    std::iota(levels.begin(), levels.end(), 0);
    if (frameTotal == 0 || !occupied)
        return levels;

    // Each level's samples are taken to spread evenly over a level's width about it, and a level of the frame is
    // matched at the middle of its own, among the levels where the anchor has samples: the ends of both, where
    // trimming piles up what it cut, then meet. Shares are compared as whole products, in samples of both, twice over.
    std::int64_t frameBelow = 0;
    std::int64_t anchorBelow = 0;
    int anchorLevel = 0;
    for (int level = 0; level < kLevelCount; ++level) {
        const std::int64_t wanted = (2 * frameBelow + frame[level]) * anchorTotal;
        while (anchorLevel < occupied->high &&
               (anchor[anchorLevel] == 0 || 2 * (anchorBelow + anchor[anchorLevel]) * frameTotal < wanted))
            anchorBelow += anchor[anchorLevel++];
        const double within = static_cast<double>(wanted - 2 * anchorBelow * frameTotal) /
                              static_cast<double>(2 * anchor[anchorLevel] * frameTotal);
        levels[level] = std::clamp(static_cast<int>(std::lround(anchorLevel - 0.5 + within)), int{occupied->low},
                                   int{occupied->high});
        frameBelow += frame[level];
    }
    return levels;
}

LevelRange trimTails(LevelCounts& frame, LevelCounts& anchor, LevelRange limits)
{
    const int low = trimTail(frame.begin(), anchor.begin(), limits.low);
    const int high = kWhite - trimTail(frame.rbegin(), anchor.rbegin(), kWhite - limits.high);
    return {static_cast<std::uint8_t>(low), static_cast<std::uint8_t>(high)};
}

void matchExposures(std::span<qv_hdr_exposure_table, kExposureTableCount> tables,
                    std::span<qv_hdr_align_params, kFrameCount> records)
{
    for (int index = 0; index < kFrameCount; ++index)
        accumulateLevels(tables[index]);
    tables[kUntrimmedLastTable] = tables[kFrameCount - 1];

    for (const qv_hdr_align_params& record : records) {
        if (record.registers && record.anchor != kReferenceFrame)
            tables[record.anchor] = tables[kReferenceFrame];
    }
    for (int index = 0; index < kFrameCount; ++index) {
        qv_hdr_align_params& record = records[index];
        if (!record.registers || record.matchMode == kMatchNone)
            continue;
        record.band = trimTails(tables[index].histogram, tables[record.anchor].histogram, record.tailLimits);
        accumulateLevels(tables[index]);
        accumulateLevels(tables[record.anchor]);
    }

    for (int pyramid = 0; pyramid < kPyramidCount; ++pyramid) {
        qv_hdr_exposure_table& table = tables[kFirstPyramidTable + pyramid];
        table = tables[pyramid];
        table.mapping = ownLevels(table.histogram);
    }
    for (int index = 0; index < kFrameCount; ++index) {
        qv_hdr_align_params& record = records[index];
        if (!record.registers)
            continue;
        LevelCounts& levels = tables[kFirstPyramidTable + index].mapping;
        levels = matchedLevels(tables[index].histogram, tables[record.anchor].histogram);
        if (record.matchMode != kMatchNone)
            record.band = pyramidBand(record.band, levels);
    }
}

std::array<std::uint16_t, kLevelCount> gainTable(const qv_hdr_exposure_table& fused,
                                                 const qv_hdr_exposure_table& reference)
{
    constexpr Spread kWidestTarget = {5, 250};
    constexpr double kHighestGain = 4095;

    std::array<std::uint16_t, kLevelCount> gains;
    gains.fill(kUnitGain);
    const Spread from = spreadOf(fused);
    if (from.dark == from.bright)
        return gains; // A flat image has no range to stretch.

    // The range only ever widens.
    const Spread wanted = spreadOf(reference);
    const Spread to = {std::min(std::max(wanted.dark, kWidestTarget.dark), from.dark),
                       std::max(std::min(wanted.bright, kWidestTarget.bright), from.bright)};
    for (int level = 1; level < kLevelCount; ++level) {
        const double gain = std::round(stretch(level, from, to) / level * kUnitGain);
        gains[level] = saturate<std::uint16_t>(std::min(gain, kHighestGain));
    }
    gains[0] = gains[1];
    return gains;
}

} // namespace qv::hdr
