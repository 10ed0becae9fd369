#include "aiq/af/lens_learning.h"

#include "aiq/af/table_update.h"
#include "aiq/af/travel_ends.h"
#include "common/numeric.h"

#include <cmath>

namespace qv::aiq::af {
namespace {

/// The header record.
struct Tags {
    std::uint32_t ofMoves = kRecordTag;
    std::uint32_t ofEnds = kRecordTag;
};

Tags incomingTags(const PersistentData& aiqd)
{
    ByteReader header(aiqd.incoming(AiqdRecord::AfHeader));
    return {header.u32(), header.u32()};
}

EndsRecord resumeEnds(Position positionCount, const PersistentData& aiqd, LensTable& lens)
{
    EndsRecord ends(positionCount);
    if (incomingTags(aiqd).ofEnds == kRecordTag)
        decode(aiqd.incoming(AiqdRecord::AfLensTable), positionCount, ends, lens);
    return ends;
}

bool isLively(int average)
{
    return average > kLargestQuietChange;
}

/// How likely a subject focused at `position` was at infinity: a sigmoid that falls across the tolerance band.
float infinityWeight(const LensTable& lens, const Optics& optics, Position position)
{
    const Position start = std::max(lens.lowest, lens.infinity - optics.infinityTolerance);
    const auto band = static_cast<float>(lens.infinity + optics.infinityTolerance - start);
    // A band of no width, as a tolerance of 0 gives, would divide by 0.
    if (band <= 0)
        return 1;
    const float belowMidpoint = static_cast<float>(start) + 0.65f * band - static_cast<float>(position);
    return 1 - 1 / (std::exp(belowMidpoint * (1 / (0.15f * band))) + 1);
}

} // namespace

LensLearning::LensLearning(Position positionCount, const Optics& optics, const PersistentData& aiqd, LensTable& lens)
    : optics_(optics), ends_(resumeEnds(positionCount, aiqd, lens)), moves_(positionCount, optics, lens)
{
    if (incomingTags(aiqd).ofMoves == kRecordTag)
        decode(aiqd.incoming(AiqdRecord::AfLearning), moves_);
}

void LensLearning::measureMove(const LensTable& lens, Position from, Position to, int changePercent)
{
    struct Sample {
        Position position;
        int oldAverage;
    };
    std::array<Sample, 2> storage{};
    std::size_t count = 0;
    for (const Position position : {to, from}) {
        if (moves_.covers(position))
            storage[count++] = {position, moves_.averages[position]};
    }
    const auto samples = std::span(storage).first(count);

    // The entry that leaves the sum is the next to be overwritten, so a full ring sums 19 changes and divides by 20.
    // Stored averages rely on that.
    const auto change = saturate<std::uint8_t>(changePercent);
    for (const Sample& sample : samples) {
        const Position position = sample.position;
        const std::uint32_t measured = moves_.counts[position];
        auto& ring = moves_.changes[position];
        ring[measured % kChangesKept] = change;
        moves_.sums[position] += std::uint32_t{change} - ring[(measured + 1) % kChangesKept];
        moves_.averages[position] =
            static_cast<std::uint16_t>(moves_.sums[position] / (std::min(measured, kChangesKept - 1) + 1));
    }
    for (const Sample& sample : samples)
        ++moves_.counts[sample.position];
    for (const Sample& sample : samples) {
        countOnSide(lens, sample.position, sample.oldAverage);
        refile(ends_, moves_, sample.position, sample.oldAverage);
    }
}

/// A position that changes class takes its earlier measurements along.
void LensLearning::countOnSide(const LensTable& lens, Position position, int oldAverage)
{
    const bool onMacroSide = position > std::max<Position>(endOfInfinitySide(lens), moves_.sideBoundary);
    SideCounts& side = onMacroSide ? moves_.macroSide : moves_.infinitySide;
    const bool lively = isLively(moves_.averages[position]);
    const bool changedClass = oldAverage != 0 && isLively(oldAverage) != lively;
    const std::uint32_t takenAlong = changedClass ? moves_.counts[position] - 1 : 0;
    (lively ? side.lively : side.quiet) += takenAlong + 1;
    (lively ? side.quiet : side.lively) -= takenAlong;

    // Stored counts have a lively measurement on the macro side twice.
    if (lively && onMacroSide)
        ++side.lively;
}

void LensLearning::observeFocus(const LensTable& lens, Position position)
{
    if (!moves_.covers(position))
        return;
    ++moves_.focusCounts[position];
    ++moves_.focusTotal;
    moves_.lowestFocus = std::min(moves_.lowestFocus, static_cast<std::uint16_t>(position));
    moves_.highestFocus = std::max(moves_.highestFocus, static_cast<std::uint16_t>(position));
    if (position <= endOfInfinitySide(lens))
        addToEstimate(lens, position);
}

void LensLearning::addToEstimate(const LensTable& lens, Position position)
{
    const float weight = infinityWeight(lens, optics_, position);
    moves_.weightSum += weight;
    moves_.weightedPositionSum += weight * static_cast<float>(position);
    if (moves_.weightSum > 0) {
        const auto mean = saturate<Position>(moves_.weightedPositionSum / moves_.weightSum);
        moves_.infinityEstimate = static_cast<std::uint16_t>(std::min(mean, moves_.positions()));
    }
}

void LensLearning::adjust(LensTable& lens)
{
    const TableChanges changes = updateLensTable(lens, optics_, moves_, ends_);
    if (changes.lowest || changes.infinity) {
        moveSideBoundary(lens);
        reestimateInfinity(lens);
    }
    rankLivelyEnds(ends_, moves_);
}

void LensLearning::moveSideBoundary(const LensTable& lens)
{
    const Position oldBoundary = moves_.sideBoundary;
    const Position boundary = saturate<std::uint16_t>(endOfInfinitySide(lens));
    SideCounts& losing = boundary > oldBoundary ? moves_.macroSide : moves_.infinitySide;
    SideCounts& gaining = boundary > oldBoundary ? moves_.infinitySide : moves_.macroSide;
    const auto [lower, upper] = std::minmax(oldBoundary, boundary);
    for (Position position = lower + 1; position <= upper && moves_.covers(position); ++position) {
        const auto kind = isLively(moves_.averages[position]) ? &SideCounts::lively : &SideCounts::quiet;
        losing.*kind -= moves_.counts[position];
        gaining.*kind += moves_.counts[position];
    }
    moves_.sideBoundary = static_cast<std::uint16_t>(boundary);
}

/// The weights have moved with the table. Each position now counts once, however often it was focused on.
void LensLearning::reestimateInfinity(const LensTable& lens)
{
    moves_.weightSum = 0;
    moves_.weightedPositionSum = 0;
    moves_.infinityEstimate = 0;
    const Position last = std::min(endOfInfinitySide(lens), moves_.positions() - 1);
    for (Position position = last; position >= moves_.lowestFocus; --position) {
        if (moves_.focusCounts[position] > 0)
            addToEstimate(lens, position);
    }
}

Bytes LensLearning::aiqdRecord(AiqdRecord record, const LensTable& lens)
{
    static constexpr Tags kTags;
    switch (record) {
    case AiqdRecord::AfHeader:
        return bytesAt(&kTags, sizeof kTags);
    case AiqdRecord::AfLearning:
        return outgoing_ = encode(moves_);
    case AiqdRecord::AfLensTable:
        return outgoing_ = encode(ends_, lens);
    default:
        return {};
    }
}

} // namespace qv::aiq::af
