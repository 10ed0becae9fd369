#include "ipf/hdr/exposure_table.h"

#include "common/numeric.h"
#include "kpl/image.h"
#include "kpl/memory.h"

#include <cmath>
#include <numeric>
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
