#include "aiq/ae/dark_subject.h"

#include "aiq/ae/fixed_point.h"
#include "aiq/ae/silhouette.h"
#include "common/maths.h"

#include <algorithm>
#include <numeric>

namespace qv::aiq::ae {

namespace {

constexpr std::uint32_t kDarkLevelFrames = 16;
constexpr std::uint32_t kDarkLevelMemoryUs = 1000000;
constexpr std::uint32_t kDarkLevelMinimumFrames = 4;
constexpr int kHighestValley = Histogram::kBins - 5;
constexpr std::uint8_t kFirstLabel = 2;

// A region is grown again when it is small and doubtful, but not hopeless.
constexpr float kConvincingScore = 0.9f;
constexpr float kHopelessScore = 0.1f;
constexpr float kSmallShareOfFrame = 0.25f;
constexpr float kFloodedShareOfFrame = 0.6f; ///< the region has then leaked into the background

constexpr qv_mkn_dnid kRegionMapRecord = 148;
constexpr qv_mkn_dnid kScoreRecord = 149;
constexpr qv_mkn_dnid kCellCountRecord = 150;
constexpr qv_mkn_dnid kMeanLevelRecord = 151;

enum Orientation : std::uint32_t { kQuarterTurn = 2, kUpsideDown = 3, kThreeQuarterTurn = 4 };

bool isSideways(std::uint32_t orientation)
{
    return orientation == kQuarterTurn || orientation == kThreeQuarterTurn;
}

class SmoothedHistogram {
public:
    explicit SmoothedHistogram(const Histogram& histogram) : bins_(histogram.bins)
    {
        for (int bin = 0; bin < Histogram::kBins; ++bin)
            bins_[bin] = meanAround(bin, 3);
        peak_ = *std::max_element(bins_.begin() + 1, bins_.end() - 1);
    }

    /// The first bin behind which the histogram rises for good; `end` if there is none.
    int valleyBetween(int start, int end) const
    {
        std::uint32_t lowest = bins_[start];
        for (int bin = start; bin < end; ++bin) {
            if (bins_[bin + 1] > bins_[bin] + ofPeak(0.005) && risesAfter(bin, lowest))
                return bin;
            lowest = std::min(lowest, bins_[bin + 1]);
        }
        return end;
    }

private:
    /// The narrower a rise, the higher it must be.
    bool risesAfter(int bin, std::uint32_t lowest) const
    {
        return std::max(bins_[bin + 1], bins_[bin + 2]) > lowest + ofPeak(0.045) ||
               std::min(meanAround(bin + 2, 1), meanAround(bin + 3, 1)) > lowest + ofPeak(0.035) ||
               meanAround(bin + 3, 2) > lowest + ofPeak(0.01);
    }

    std::uint32_t ofPeak(double share) const { return static_cast<std::uint32_t>(share * peak_); }

    std::uint32_t meanAround(int bin, int radius) const
    {
        const int first = std::max(bin - radius, 0);
        const int end = std::min(bin + radius + 1, Histogram::kBins);
        return std::accumulate(bins_.begin() + first, bins_.begin() + end, 0u) / static_cast<unsigned>(end - first);
    }

    std::array<std::uint32_t, Histogram::kBins> bins_;
    std::uint32_t peak_ = 0;
};

float meanAbove(const Histogram& histogram, int level)
{
    double sum = 0;
    double count = 0;
    for (int bin = level + 1; bin < Histogram::kBins; ++bin) {
        sum += static_cast<double>(bin) * histogram.bins[bin];
        count += histogram.bins[bin];
    }
    return static_cast<float>(sum / std::max(count, 1.0));
}

/// Of the labelled cells between the given columns and rows; `fallback` if there are none.
float meanOfLabelled(const LumaMap& luma, const LumaMap& labels, Extent columns, Extent rows, float fallback)
{
    double sum = 0;
    int count = 0;
    for (int y = rows.first; y <= rows.last; ++y) {
        for (int x = columns.first; x <= columns.last; ++x) {
            if (labels.at(x, y) != 0) {
                sum += luma.at(x, y);
                ++count;
            }
        }
    }
    return count > 0 ? static_cast<float>(sum / count) : fallback;
}

/// Labels go round, but past 0, which means no region, and past the one that is still in the map.
std::uint8_t labelAfter(std::uint8_t label, std::uint8_t inUse)
{
    do
        label = label == 255 ? kFirstLabel : static_cast<std::uint8_t>(label + 1);
    while (label == inUse);
    return label;
}

} // namespace

/// The scores, 0..1, that need no more of a region than its statistics.
class DarkSubjectDetector::Judge {
public:
    Judge(GridSize size, std::uint32_t orientation, float backgroundLevel)
        : size_(size), orientation_(orientation), backgroundLevel_(backgroundLevel)
    {
    }

    std::uint32_t orientation() const { return orientation_; }

    float shareOfFrame(const DarkRegion& region) const
    {
        return static_cast<float>(region.cellCount) / static_cast<float>(size_.cellCount());
    }

    float placement(const DarkRegion& region) const
    {
        return trapezoid(shareOfFrame(region), 0.08f, 0.13f, 0.6f, 0.75f) * position(region.centroid);
    }

    /// Against a background that is near white, and so probably clipped, a smaller ratio will do.
    float contrast(const DarkRegion& region) const
    {
        const float relief = 5 * rampUp(backgroundLevel_, 125, 250);
        const float ratio = std::max(backgroundLevel_, 1.0f) / std::max(region.meanLevel, 1.0f);
        return rampUp(ratio, 6.1f - relief, 6.9f - relief) * rampUp(backgroundLevel_ - region.meanLevel, 5, 6);
    }

private:
    /// A subject is neither at the side of the picture nor at its top.
    float position(qv_aiq_point centroid) const
    {
        const float x = static_cast<float>(centroid.x) / static_cast<float>(std::max(size_.width - 1, 1));
        const float y = static_cast<float>(centroid.y) / static_cast<float>(std::max(size_.height - 1, 1));
        const auto score = [](float across, float down) {
            return trapezoid(across, 0, 0.1f, 0.9f, 1) * rampUp(down, 0.15f, 0.25f);
        };
        switch (orientation_) {
        case kQuarterTurn:
            return score(y, 1 - x);
        case kUpsideDown:
            return score(1 - x, 1 - y);
        case kThreeQuarterTurn:
            return score(1 - y, x);
        default:
            return score(x, y);
        }
    }

    GridSize size_;
    std::uint32_t orientation_;
    float backgroundLevel_;
};

DarkSubjectDetector::DarkSubjectDetector(GridSize maxGrid, const tuning::Makernote& makernote)
    : makernote_(makernote), darkLevel_(FilterKind::TimedTrimmedMean, kDarkLevelFrames), regions_(maxGrid),
      projections_(maxGrid.cellCount() + 1) // width + height is largest for a single row
{
}

DarkSubject DarkSubjectDetector::detect(const FrameStatistics& frame)
{
    if (!frame.histograms() || !frame.lumaMap())
        return {};
    const LumaMap& luma = *frame.lumaMap();
    const Histogram& histogram = frame.histograms()->raw.luma;

    // A person fills more of a picture that is held upright.
    const auto valleyBound = [&, skipped = isSideways(frame.orientation()) ? 1 : 0](int index) {
        return std::min(histogram.percentile(kValleyPercentiles[skipped + index]), kHighestValley);
    };
    const int lowBound = valleyBound(0);
    const int middleBound = valleyBound(1);
    const int highBound = valleyBound(2);
    const SmoothedHistogram smoothed(histogram);
    darkLevel_.push(smoothed.valleyBetween(lowBound, highBound),
                    {frame.timeUs(), kDarkLevelMemoryUs, kDarkLevelMinimumFrames});
    const int darkLevel = darkLevel_.value().value_or(0);

    const Judge judge(luma.size(), frame.orientation(), meanAbove(histogram, darkLevel));
    regions_.begin(luma, darkLevel);
    const DarkRegion best = bestRegion(judge, histogram.percentile(kSeedPercentile));
    DarkSubject subject = subjectOf(best, judge, luma);

    const bool mayBeCutThrough = subject.score < kConvincingScore && judge.shareOfFrame(best) < kSmallShareOfFrame &&
                                 judge.placement(best) * judge.contrast(best) > kHopelessScore &&
                                 darkLevel < middleBound;
    if (mayBeCutThrough) {
        regions_.begin(luma, smoothed.valleyBetween(middleBound, highBound));
        const DarkRegion regrown = regions_.grow(best.seed, best.label);
        const DarkSubject retried = subjectOf(regrown, judge, luma);
        if (retried.score > subject.score || judge.shareOfFrame(regrown) < kFloodedShareOfFrame)
            subject = retried;
    }
    record(subject);
    return subject;
}

/// Leaves that region alone in the map. Without one, its cell count is 0.
DarkRegion DarkSubjectDetector::bestRegion(const Judge& judge, int seedLevel)
{
    const GridSize size = regions_.labels().size();
    DarkRegion best;
    std::uint8_t label = kFirstLabel;
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            if (!regions_.isSeed({x, y}, seedLevel))
                continue;
            DarkRegion region = regions_.grow({x, y}, label);
            const float placement = judge.placement(region);
            if (placement > 0 && placement >= judge.placement(best) && region.cellCount > best.cellCount)
                std::swap(best, region);
            regions_.erase(region);
            label = labelAfter(label, best.label);
        }
    }
    return best;
}

/// `region` is the only one in the map.
DarkSubject DarkSubjectDetector::subjectOf(const DarkRegion& region, const Judge& judge, const LumaMap& luma)
{
    if (region.cellCount == 0)
        return {};

    const LumaMap labels = regions_.labels();
    std::fill_n(projections_.begin(), labels.width + labels.height, 0);
    const std::span<int> columns = std::span(projections_).first(labels.width);
    const std::span<int> rows = std::span(projections_).subspan(labels.width, labels.height);
    for (int y = region.bounds.top; y <= region.bounds.bottom; ++y) {
        for (int x = region.bounds.left; x <= region.bounds.right; ++x) {
            const int inside = labels.at(x, y) != 0;
            columns[x] += inside;
            rows[y] += inside;
        }
    }

    const bool sideways = isSideways(judge.orientation());
    const bool reversed = judge.orientation() == kUpsideDown || judge.orientation() == kThreeQuarterTurn;
    const Silhouette shape =
        sideways ? judgeSilhouette(rows, columns, reversed) : judgeSilhouette(columns, rows, reversed);

    DarkSubject subject{judge.placement(region) * judge.contrast(region) * shape.score, region.meanLevel,
                        region.cellCount};
    if (!shape.headAcross.empty() && !shape.headAlong.empty()) {
        subject.meanLevel = meanOfLabelled(luma, labels, sideways ? shape.headAlong : shape.headAcross,
                                           sideways ? shape.headAcross : shape.headAlong, region.meanLevel);
    }
    return subject;
}

void DarkSubjectDetector::record(const DarkSubject& subject) const
{
    makernote_.replace(QV_MKN_FMT_U8, kRegionMapRecord, regions_.labels().cells);
    makernote_.add(QV_MKN_FMT_F32, kScoreRecord, subject.score);
    makernote_.add(QV_MKN_FMT_U32, kCellCountRecord, subject.cellCount);
    makernote_.add(QV_MKN_FMT_F32, kMeanLevelRecord, subject.meanLevel);
}

} // namespace qv::aiq::ae
