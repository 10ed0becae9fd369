#include "ipf/registration/registration.h"

#include "ipf/registration/linearisation.h"
#include "ipf/registration/motion_model.h"
#include "ipf/registration/robust_fit.h"
#include "ipf/registration/sample_points.h"

#include <cmath>
#include <limits>
#include <new>
#include <numeric>

namespace qv::hdr {
namespace {

constexpr int kMostLevels = 16;
constexpr int kFewestTargetPoints = 400;

/// A step that moves no corner further than this, in pixels of its level, is the last of that level.
constexpr double kSettledMove = 0.01;

/// The coarsest level starts from nothing, and from far off its steps close the distance a little at a time: in the
/// record's few steps a frame moved more than a few pixels of that level is left partway, and the finer levels cannot
/// make up for it. There the steps go on while they still move the frame, up to this many in all. Those beyond the
/// record's are kept only where they leave the frames clearly more alike at that level than the record's steps did,
/// by the verdict's own bound: where a level holds little to go by, further steps wander.
constexpr int kMostCoarsestSteps = 12;

/// A match is a clear peak of the frames' likeness at the sample points: moved by this many pixels either way along
/// either axis, it must leave the frames less alike at significantly more points than it makes them more alike. The
/// points where the match is more alike, less those where it is less, must outnumber this many times the square root
/// of both together (points where the two are equally alike say nothing). With each point as likely to go either way,
/// that happens by chance about once in 30000. The likeness at a point is the correlation of a patch around it, with
/// each patch's own mean taken out and its spread divided out: across a real pair the local tone differs, slowly over
/// the frame, by more than the exposure tables can match (tone curves, vignetting, crushed blacks, clipped whites),
/// and a patch's gain and offset take that out, where single values at a point keep it. Models that the steps
/// settled in the wrong place mostly fall short of the bound; on frames of known motion made from photographs, with
/// noise of their own in both frames, the few wrong ones above it were half right, a pixel or two off at the sample
/// points and 14 to 27 at a corner.
constexpr int kProbeMove = 2;
constexpr double kSignificance = 4;

/// A lead is a count in units of its own spread by chance, so leads less than this apart cannot be told apart. The
/// model that the steps moved goes first only when its lead is clearly the larger: in a steady frame a model that
/// crept a fraction of a pixel is as clear a peak as none, and which of the two leads by a little is chance.
constexpr double kLeadSpread = 1;

/// A model that the steps moved must also be a peak in each quarter, by more than this many standard deviations of
/// chance over every move. Steps that settled partway can fit one part of the frame well enough to clear the bound over
/// all the points, and still run tens of pixels off at a corner. Where such a model is wrong, moving it makes the
/// frames no less alike, and each move's lead there is as likely below nothing as above; as the four moves share the
/// model's own likeness at each point, a quarter where it is wrong clears all four by chance about once in a hundred.
/// A quarter counts only the points whose patch in the anchor spreads at least as widely as the median one: noise on a
/// clear sky or a blank wall checks no model, and would outvote the structure beside it. The quarters are those of the
/// frame, and those of the points that count, halved where half of them lie to either side: under a sky the frame's
/// upper quarters hold only the edge of the structure, and a model that fits the rest while it runs off above passes
/// them. The cost falls on frames a quarter of which shows little but such noise, where the model that the steps found
/// cannot be told from a wrong one: no motion, or no match, takes its place.
constexpr double kQuarterLead = 1;

/// The patch around a sample point is 7 x 7 pixels.
constexpr int kPatchReach = 3;
constexpr int kPatchSide = 2 * kPatchReach + 1;
constexpr std::size_t kPatchArea = kPatchSide * kPatchSide;

/// The model itself, then the model moved either way along either axis.
constexpr std::array<Pixel, 5> kProbes = {
    {{0, 0}, {kProbeMove, 0}, {-kProbeMove, 0}, {0, kProbeMove}, {0, -kProbeMove}}};

/// At or below this sum of squares, in squared luma levels, a patch is flat. Luma is held in whole levels, so a patch
/// whose values all lie within one level of each other (a clipped white, a crushed black, a ramp shallower than a level
/// across the patch) holds nothing that rounding alone could not have made, and values within a span of one level
/// spread by at most half a level. Resampling takes each value between its neighbours, so a resampled patch keeps that
/// bound. The correlation of such a patch is a correlation of rounding and noise.
constexpr double kFlatSpread = kPatchArea * 0.5 * 0.5;

using Patch = std::array<double, kPatchArea>;

/// A patch less its mean, with the square root of its sum of squares; none where it cannot be measured.
using View = std::optional<std::pair<Patch, double>>;

/// Sample points where one model makes the frames more alike than another, and those where it makes them less.
struct Comparison {
    int higher = 0;
    int lower = 0;

    bool isBlind() const { return higher + lower == 0; }

    /// How many standard deviations of chance the lead is; none where no point tells.
    double lead() const { return isBlind() ? 0 : (higher - lower) / std::sqrt(static_cast<double>(higher + lower)); }
};

/// The patch less its mean, and the square root of its sum of squares; none when the patch is flat.
std::optional<double> centre(Patch& patch)
{
    const double mean = std::accumulate(patch.begin(), patch.end(), 0.0) / static_cast<double>(kPatchArea);
    double squares = 0;
    for (double& sample : patch) {
        sample -= mean;
        squares += sample * sample;
    }
    return squares > kFlatSpread ? std::optional(std::sqrt(squares)) : std::nullopt;
}

/// The anchor around `point`, centred; none unless all of it lies inside the anchor and it is not flat.
View anchorPatch(const LevelImage& anchor, Pixel point)
{
    if (point.x < kPatchReach || point.y < kPatchReach || point.x + kPatchReach >= anchor.size.width ||
        point.y + kPatchReach >= anchor.size.height)
        return std::nullopt;
    Patch patch;
    std::size_t next = 0;
    for (int y = point.y - kPatchReach; y <= point.y + kPatchReach; ++y) {
        for (int x = point.x - kPatchReach; x <= point.x + kPatchReach; ++x)
            patch[next++] = *anchor.at({x, y});
    }
    const std::optional<double> spread = centre(patch);
    if (!spread)
        return std::nullopt;
    return std::pair(patch, *spread);
}

/// The correlation of the anchor's centred patch `known` around `point` with the frame where `matrix` takes that
/// patch, and with the frame where each of the moved models of `kProbes` takes it, resampled bilinearly; none where the
/// frame's patch does not lie wholly inside it or is flat. A whole move keeps the share of each sample between its
/// neighbours. Only the first `probeCount` of `kProbes` are measured, the model itself first.
std::array<std::optional<double>, kProbes.size()> likenessAround(const LevelImage& frame, Pixel point,
                                                                 const Transform& matrix,
                                                                 const std::pair<Patch, double>& known,
                                                                 std::size_t probeCount = kProbes.size())
{
    const auto right = static_cast<double>(frame.size.width - 2);
    const auto bottom = static_cast<double>(frame.size.height - 2);
    std::array<std::ptrdiff_t, kPatchArea> offsets{};
    Patch sharesX{};
    Patch sharesY{};
    Patch restsX{};
    Patch restsY{};
    bool onGrid = true;
    double leftmost = std::numeric_limits<double>::infinity();
    double rightmost = -leftmost;
    double topmost = leftmost;
    double bottommost = -leftmost;
    std::size_t next = 0;
    for (int y = point.y - kPatchReach; y <= point.y + kPatchReach; ++y) {
        for (int x = point.x - kPatchReach; x <= point.x + kPatchReach; ++x) {
            const auto [atX, atY] = mapped(matrix, x, y);
            const bool nearby = atX >= -kProbeMove && atX <= right + kProbeMove && atY >= -kProbeMove &&
                                atY <= bottom + kProbeMove; // NaN is not
            if (!nearby)
                return {};
            const Pixel pixel = {static_cast<int>(std::floor(atX)), static_cast<int>(std::floor(atY))};
            offsets[next] = pixel.y * frame.stride + pixel.x;
            sharesX[next] = atX - pixel.x;
            sharesY[next] = atY - pixel.y;
            restsX[next] = 1 - sharesX[next];
            restsY[next] = 1 - sharesY[next];
            onGrid = onGrid && sharesX[next] == 0 && sharesY[next] == 0;
            leftmost = std::min(leftmost, atX);
            rightmost = std::max(rightmost, atX);
            topmost = std::min(topmost, atY);
            bottommost = std::max(bottommost, atY);
            ++next;
        }
    }
    std::array<std::optional<double>, kProbes.size()> likeness;
    for (std::size_t probe = 0; probe < probeCount; ++probe) {
        const Pixel move = kProbes[probe];
        const bool inside = leftmost + move.x >= 0 && rightmost + move.x <= right && topmost + move.y >= 0 &&
                            bottommost + move.y <= bottom;
        if (!inside)
            continue;
        const std::ptrdiff_t shift = move.y * frame.stride + move.x;
        Patch seen;
        double total = 0;
        for (std::size_t index = 0; index < kPatchArea; ++index) {
            const std::uint8_t* upper = frame.data + (offsets[index] + shift);
            if (onGrid) {
                // Where the model takes every pixel onto a pixel, resampling gives each exactly.
                seen[index] = upper[0];
            } else {
                const std::uint8_t* lower = upper + frame.stride;
                seen[index] = (upper[0] * restsX[index] + upper[1] * sharesX[index]) * restsY[index] +
                              (lower[0] * restsX[index] + lower[1] * sharesX[index]) * sharesY[index];
            }
            total += seen[index];
        }
        // Centred, its sum of squares and its product with the anchor's patch, in one pass.
        const double mean = total / static_cast<double>(kPatchArea);
        double squares = 0;
        double product = 0;
        for (std::size_t index = 0; index < kPatchArea; ++index) {
            const double centred = seen[index] - mean;
            squares += centred * centred;
            product += known.first[index] * centred;
        }
        if (squares > kFlatSpread)
            likeness[probe] = product / (known.second * std::sqrt(squares));
    }
    return likeness;
}

/// The quarters of the frame come first, then those of the points.
constexpr std::size_t kQuarterCount = 8;

/// The two quarters that a sample point counts in, or none.
using Quarters = std::optional<std::array<std::size_t, 2>>;

/// A comparison over all the sample points, and over those in each quarter.
struct Comparisons {
    Comparison whole;
    std::array<Comparison, kQuarterCount> quarters;
};

/// `quarters` holds the quarters that each point counts in.
Comparisons compare(std::span<const std::optional<double>> likeness, std::span<const std::optional<double>> other,
                    std::span<const Quarters> quarters)
{
    Comparisons comparisons;
    for (std::size_t index = 0; index < likeness.size(); ++index) {
        if (likeness[index] && other[index]) {
            const int higher = *likeness[index] > *other[index] ? 1 : 0;
            const int lower = *likeness[index] < *other[index] ? 1 : 0;
            comparisons.whole.higher += higher;
            comparisons.whole.lower += lower;
            if (const Quarters& counted = quarters[index]) {
                for (const std::size_t quarter : *counted) {
                    comparisons.quarters[quarter].higher += higher;
                    comparisons.quarters[quarter].lower += lower;
                }
            }
        }
    }
    return comparisons;
}

Comparison compare(std::span<const std::optional<double>> likeness, std::span<const std::optional<double>> other)
{
    return compare(likeness, other, std::vector<Quarters>(likeness.size())).whole;
}

/// The affine motion that takes `points` nearest to where `matrix` takes them, in least squares; none where they lie on
/// a line.
std::optional<Transform> nearestAffine(const Transform& matrix, std::span<const Pixel> points)
{
    if (points.empty())
        return std::nullopt;
    // About the points' mean, the two rows of the affine part solve the same 2 x 2 normal equations.
    Position mean = {0, 0};
    Position mappedMean = {0, 0};
    std::vector<Position> targets;
    targets.reserve(points.size());
    for (const Pixel point : points) {
        targets.push_back(mapped(matrix, point.x, point.y));
        mean = {mean.x + point.x, mean.y + point.y};
        mappedMean = {mappedMean.x + targets.back().x, mappedMean.y + targets.back().y};
    }
    const auto count = static_cast<double>(points.size());
    mean = {mean.x / count, mean.y / count};
    mappedMean = {mappedMean.x / count, mappedMean.y / count};
    double xx = 0;
    double xy = 0;
    double yy = 0;
    Position byX = {0, 0}; // sums of x times the target's x and y
    Position byY = {0, 0};
    for (std::size_t index = 0; index < points.size(); ++index) {
        const double x = points[index].x - mean.x;
        const double y = points[index].y - mean.y;
        const Position target = {targets[index].x - mappedMean.x, targets[index].y - mappedMean.y};
        xx += x * x;
        xy += x * y;
        yy += y * y;
        byX = {byX.x + x * target.x, byX.y + x * target.y};
        byY = {byY.x + y * target.x, byY.y + y * target.y};
    }
    // Points that spread less than a pixel either side of the line through them, along the smaller axis of their
    // scatter, fix no affine motion.
    const double determinant = xx * yy - xy * xy;
    const double trace = xx + yy;
    const double across = (trace - std::sqrt(std::max(trace * trace - 4 * determinant, 0.0))) / 2;
    if (!(across > count))
        return std::nullopt;
    const double a0 = (byX.x * yy - byY.x * xy) / determinant;
    const double a1 = (byY.x * xx - byX.x * xy) / determinant;
    const double a3 = (byX.y * yy - byY.y * xy) / determinant;
    const double a4 = (byY.y * xx - byX.y * xy) / determinant;
    const double a2 = mappedMean.x - a0 * mean.x - a1 * mean.y;
    const double a5 = mappedMean.y - a3 * mean.x - a4 * mean.y;
    const Transform affine = {a0, a1, a2, a3, a4, a5, 0, 0, 1};
    // A point on the model's horizon, where its depth is 0, has no place in the frame.
    if (!std::ranges::all_of(affine, [](double element) { return std::isfinite(element); }))
        return std::nullopt;
    return affine;
}

/// How far apart `first` and `second` take the corner pixel of a frame of `size` that they take furthest apart.
double largestCornerGap(const Transform& first, const Transform& second, LevelSize size)
{
    const double right = size.width - 1;
    const double bottom = size.height - 1;
    double largest = 0;
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {right, 0.0}, {0.0, bottom}, {right, bottom}}) {
        const Position one = mapped(first, x, y);
        const Position other = mapped(second, x, y);
        largest = std::max(largest, std::hypot(one.x - other.x, one.y - other.y));
    }
    return largest;
}

bool isWithin(int value, int lowest, int highest)
{
    return value >= lowest && value <= highest;
}

bool isKnown(MotionKind kind)
{
    return isWithin(kind, QV_HDR_MOTION_AFFINE, QV_HDR_MOTION_ROTATION);
}

bool isWorkable(const qv_hdr_align_params& record, std::size_t index, std::span<const Pyramid> pyramids)
{
    if (index >= pyramids.size() || static_cast<std::size_t>(record.anchor) >= pyramids.size())
        return false;
    const bool knowsSampling = record.matchMode == kMatchOnPoints
                                   ? record.selectionMode == 0
                                   : record.matchMode == kMatchNone || record.matchMode == kMatchOnGrid;
    return knowsSampling && isWithin(record.pyramidLevels, 1, std::min(pyramids[index].levelCount, kMostLevels)) &&
           isWithin(record.levelsUsed, 1, std::min(pyramids[record.anchor].levelCount, record.pyramidLevels)) &&
           isWithin(record.targetPoints, kFewestTargetPoints, kMostListedPoints);
}

class FrameRegistration {
public:
    FrameRegistration(const Pyramid& anchor, const Pyramid& frame, const qv_hdr_align_params& record)
        : anchor_(anchor), frame_(frame), record_(record),
          model_(isKnown(record.kind) ? record.kind : QV_HDR_MOTION_HOMOGRAPHY)
    {
    }

    /// None when the frames could not be matched.
    std::optional<Transform> run()
    {
        if (record_.matchMode == kMatchOnPoints)
            listed_ = selectPoints(frame_.level(listLevel()), record_.targetPoints, record_.band);
        model_.start(focalLengths(firstLevel()), frame_.level(firstLevel()).size);
        for (int level = firstLevel(); level > 0; --level) {
            const bool settled = refine(level, 0, record_.iterationsCoarse);
            if (level == firstLevel() && !settled)
                reachFurther(level);
            model_.moveToFinerLevel();
        }
        refine(0, 0, record_.iterationsLevel0);
        if (!settle())
            return std::nullopt;
        return model_.matrix();
    }

private:
    int firstLevel() const { return record_.levelsUsed - 1; }
    int listLevel() const { return record_.pyramidLevels - 1; }

    FocalLengths focalLengths(int level) const
    {
        return {std::ldexp(record_.focalAnchor, -level), std::ldexp(record_.focalFrame, -level)};
    }

    /// Takes the steps from `firstStep` up to `endStep` at `level`, and says whether the last of them hardly moved: not
    /// when it took none.
    bool refine(int level, int firstStep, int endStep)
    {
        FocalLengths focal = focalLengths(level);
        for (int step = firstStep; step < endStep; ++step) {
            // Only the very first step sees two focal lengths: after it, the zoom is the model's business.
            if (step > 0 || level < firstLevel())
                focal.frame = focal.anchor;
            const bool moved = model_.compose(increment(level, focal), frame_.level(level).size) > kSettledMove;
            if (!moved)
                return true;
        }
        return false;
    }

    /// Goes on stepping at the coarsest level `level`, and keeps the steps only where they clearly pay.
    void reachFurther(int level)
    {
        // A record that asks for no coarse steps gets none.
        if (record_.iterationsCoarse <= 0 || record_.iterationsCoarse >= kMostCoarsestSteps)
            return;
        const MotionModel reached = model_;
        refine(level, record_.iterationsCoarse, kMostCoarsestSteps);
        const std::vector<Pixel> points = samplePoints(level, reached);
        const Comparison comparison = compare(likenessAt(level, points, model_), likenessAt(level, points, reached));
        if (!(comparison.lead() > kSignificance))
            model_ = reached;
    }

    /// The likeness at `level` of the frames at each of `points` under `model`; none where it cannot be measured.
    std::vector<std::optional<double>> likenessAt(int level, const std::vector<Pixel>& points,
                                                  const MotionModel& model) const
    {
        const LevelImage anchor = anchor_.level(level);
        std::vector<View> patches;
        patches.reserve(points.size());
        for (const Pixel point : points)
            patches.push_back(anchorPatch(anchor, point));
        return likenessAt(level, points, patches, model);
    }

    /// The same, where `patches` are the anchor's around `points` at `level`.
    std::vector<std::optional<double>> likenessAt(int level, const std::vector<Pixel>& points,
                                                  const std::vector<View>& patches, const MotionModel& model) const
    {
        const LevelImage frame = frame_.level(level);
        std::vector<std::optional<double>> likeness(points.size());
        for (std::size_t index = 0; index < points.size(); ++index) {
            if (const View& known = patches[index])
                likeness[index] = likenessAround(frame, points[index], model.matrix(), *known, 1).front();
        }
        return likeness;
    }

    /// Keeps the model or none, whichever is a clear peak of the frames' likeness (the clearer one first), and says
    /// whether either was. A step only follows the slope of the frames' differences: beyond the reach of the coarsest
    /// level the steps wander, and where the exposures do not quite match they creep. Either ends in a model that
    /// looks like a result, and must not reach the warp as one.
    bool settle()
    {
        MotionModel none(model_.kind());
        none.start(focalLengths(0), frame_.level(0).size);
        // The anchor's patches depend on the points alone, so candidates sampling the same points share them.
        const std::vector<Pixel> movedPoints = samplePoints(0, model_);
        const std::vector<Pixel> stillPoints = samplePoints(0, none);
        const std::vector<View> movedPatches = anchorPatches(movedPoints);
        const std::vector<View> stillPatches =
            stillPoints == movedPoints ? std::vector<View>() : anchorPatches(stillPoints);
        Candidate moved = candidate(model_, false, movedPoints, movedPatches);
        if (const std::optional<MotionModel> affine = affineInPlaceOf(moved, movedPoints, movedPatches))
            moved = candidate(*affine, false, movedPoints, movedPatches);
        std::array candidates = {std::move(moved), candidate(none, true, stillPoints,
                                                             stillPoints == movedPoints ? movedPatches : stillPatches)};
        if (!(candidates[0].lead > candidates[1].lead + kLeadSpread))
            std::swap(candidates[0], candidates[1]);
        for (const Candidate& candidate : candidates) {
            // Frames that offer nothing to go by keep the model they started with; a model that the steps moved must
            // show that it is better. Steps that took the frame out of sight of every sample point moved it blindly.
            const bool isClearPeak =
                candidate.lead > kSignificance && (candidate.isStart || candidate.weakestQuarter > kQuarterLead);
            if (isClearPeak || (candidate.isBlind && candidate.isStart)) {
                model_ = candidate.model;
                return true;
            }
        }
        return false;
    }

    /// A model as the verdict sees it at level 0: its smallest lead over the four moved models, whether no point could
    /// tell it from any of them, and its smallest lead in a quarter where some point that counts there could.
    struct Candidate {
        MotionModel model;
        bool isStart;
        double lead;
        bool isBlind;
        double weakestQuarter;
        std::vector<std::optional<double>> likeness; ///< the model's own, at each sample point
    };

    /// The affine motion nearest to the model that `judged` holds at the points that count, where the model's
    /// perspective is not confirmed; none where it is. Under a sky the steps' perspective can follow the noise, right
    /// at the sample points yet pixels off at a corner. Where it takes a corner further than the probes move from where
    /// that affine motion takes it, it must lead that motion by the verdict's bound, or that motion is judged instead.
    /// `patches` are the anchor's around `points`, the model's sample points.
    std::optional<MotionModel> affineInPlaceOf(const Candidate& judged, const std::vector<Pixel>& points,
                                               const std::vector<View>& patches) const
    {
        // A camera rotation's perspective follows from its turn, and the affine kinds have none.
        const MotionModel& model = judged.model;
        if (model.kind() != QV_HDR_MOTION_HOMOGRAPHY)
            return std::nullopt;
        const std::vector<Quarters> quarters = quartersOf(points, patches);
        std::vector<Pixel> counted;
        for (std::size_t index = 0; index < points.size(); ++index) {
            if (quarters[index])
                counted.push_back(points[index]);
        }
        const std::optional<Transform> nearest = nearestAffine(model.matrix(), counted);
        if (!nearest || !(largestCornerGap(model.matrix(), *nearest, anchor_.level(0).size) > kProbeMove))
            return std::nullopt;
        const MotionModel withoutPerspective(model.kind(), *nearest);
        const Comparison perspective = compare(judged.likeness, likenessAt(0, points, patches, withoutPerspective));
        return perspective.lead() > kSignificance ? std::nullopt : std::optional(withoutPerspective);
    }

    std::vector<View> anchorPatches(const std::vector<Pixel>& points) const
    {
        const LevelImage anchor = anchor_.level(0);
        std::vector<View> patches;
        patches.reserve(points.size());
        for (const Pixel point : points)
            patches.push_back(anchorPatch(anchor, point));
        return patches;
    }

    /// The quarters of the anchor and of the points that count that each of `points` counts in; none for one whose
    /// patch in `patches` is flat or spreads less widely than the median one.
    std::vector<Quarters> quartersOf(const std::vector<Pixel>& points, const std::vector<View>& patches) const
    {
        std::vector<double> spreads;
        for (const View& known : patches) {
            if (known)
                spreads.push_back(known->second);
        }
        std::vector<Quarters> quarters(points.size());
        if (spreads.empty())
            return quarters;
        const auto middle = spreads.begin() + std::ssize(spreads) / 2;
        std::ranges::nth_element(spreads, middle);
        const double least = *middle;
        const auto counts = [&](std::size_t index) { return patches[index] && patches[index]->second >= least; };

        std::vector<int> columns;
        std::vector<int> rows;
        for (std::size_t index = 0; index < points.size(); ++index) {
            if (counts(index)) {
                columns.push_back(points[index].x);
                rows.push_back(points[index].y);
            }
        }
        const auto median = [](std::vector<int>& values) {
            const auto half = values.begin() + std::ssize(values) / 2;
            std::ranges::nth_element(values, half);
            return *half;
        };
        const LevelSize size = anchor_.level(0).size;
        const Pixel frameMiddle = {(size.width + 1) / 2, (size.height + 1) / 2};
        const Pixel pointsMiddle = {median(columns), median(rows)};
        const auto quarterOf = [](Pixel point, Pixel split) {
            return std::size_t{point.x >= split.x} + 2 * std::size_t{point.y >= split.y};
        };
        for (std::size_t index = 0; index < points.size(); ++index) {
            if (counts(index))
                quarters[index] = {quarterOf(points[index], frameMiddle),
                                   kQuarterCount / 2 + quarterOf(points[index], pointsMiddle)};
        }
        return quarters;
    }

    /// `patches` are the anchor's around `points`, the model's sample points.
    Candidate candidate(const MotionModel& model, bool isStart, const std::vector<Pixel>& points,
                        const std::vector<View>& patches) const
    {
        const LevelImage frame = frame_.level(0);
        std::array<std::vector<std::optional<double>>, kProbes.size()> likeness;
        for (auto& under : likeness)
            under.resize(points.size());
        for (std::size_t index = 0; index < points.size(); ++index) {
            const View& known = patches[index];
            if (!known)
                continue;
            const std::array<std::optional<double>, kProbes.size()> seen =
                likenessAround(frame, points[index], model.matrix(), *known);
            for (std::size_t probe = 0; probe < kProbes.size(); ++probe)
                likeness[probe][index] = seen[probe];
        }

        const std::vector<Quarters> quarters = quartersOf(points, patches);
        const double unmeasured = std::numeric_limits<double>::infinity();
        Candidate judged = {model, isStart, unmeasured, true, unmeasured, {}};
        for (std::size_t probe = 1; probe < kProbes.size(); ++probe) {
            const Comparisons comparisons = compare(likeness.front(), likeness[probe], quarters);
            judged.lead = std::min(judged.lead, comparisons.whole.lead());
            judged.isBlind = judged.isBlind && comparisons.whole.isBlind();
            for (const Comparison& quarter : comparisons.quarters) {
                if (!quarter.isBlind())
                    judged.weakestQuarter = std::min(judged.weakestQuarter, quarter.lead());
            }
        }
        judged.likeness = std::move(likeness.front());
        return judged;
    }

    Transform increment(int level, FocalLengths focal) const
    {
        const LevelImage frame = frame_.level(level);
        const LinearSystem system = linearise(anchor_.level(level), frame, samplePoints(level, model_), model_, focal);
        const std::optional<Parameters> fitted =
            system.height() > system.width ? fitRobustly(system, selectWeightFunction("tukey"), record_.fitPasses)
                                           : std::nullopt;
        // A fit that never solved has no parameters. Its first guess, all ones, is no small increment: the frame would
        // be thrown far off.
        return incrementOf(model_.kind(), fitted.value_or(restingParameters(model_.kind())), focal, frame.size);
    }

    /// On the grid, those of the overlap that `model` leaves.
    std::vector<Pixel> samplePoints(int level, const MotionModel& model) const
    {
        if (record_.matchMode != kMatchOnPoints)
            return gridPoints(model, frame_.level(level).size, record_.targetPoints);
        const int shift = listLevel() - level;
        std::vector<Pixel> points = listed_;
        for (Pixel& point : points)
            point = {point.x << shift, point.y << shift};
        return points;
    }

    Pyramid anchor_;
    Pyramid frame_;
    qv_hdr_align_params record_;
    MotionModel model_;
    std::vector<Pixel> listed_; ///< in pixels of listLevel()
};

} // namespace

bool registerImages(std::span<const Pyramid> pyramids, std::span<const qv_hdr_align_params> records,
                    std::span<Transform> transforms)
{
    const auto isEmpty = [](const Pyramid& pyramid) { return !pyramid.data || pyramid.levelCount < 1; };
    // A record without a transform of its own would have its result written past the end.
    if (pyramids.empty() || std::ranges::any_of(pyramids, isEmpty) || transforms.size() < records.size())
        return false;

    try {
        std::vector<Transform> results(transforms.begin(), transforms.end());
        for (std::size_t index = 0; index < records.size(); ++index) {
            const qv_hdr_align_params& record = records[index];
            if (record.registers) {
                if (!isWorkable(record, index, pyramids))
                    return false;
                const std::optional<Transform> motion =
                    FrameRegistration(pyramids[record.anchor], pyramids[index], record).run();
                if (!motion)
                    return false;
                if (isKnown(record.kind))
                    results[index] = *motion;
            } else if (record.isReference) {
                results[index] = kIdentity;
            }
        }
        std::ranges::copy(results, transforms.begin());
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace qv::hdr
