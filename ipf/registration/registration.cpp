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

/// A match is a clear minimum of the frames' differences: moved by this many pixels either way along either axis, it
/// must leave the frames further apart at significantly more sample points than it brings them closer. The points
/// where the match is nearer, less those where it is further, must outnumber this many times the square root of both
/// together (points where the two are equally near say nothing). With each point as likely to go either way, that
/// happens by chance about once in 30000. A model that the steps settled in the wrong place is a shallow minimum at
/// best: on frames of known motion made from photographs, such models scored 3.1 at most (but one, 14 pixels off at
/// a corner, 5.9), and right ones 5 or more unless the noise was heavy.
constexpr double kProbeMove = 2;
constexpr double kSignificance = 4;

/// Sample points that a model brings nearer the anchor than another model, and those that it takes further away.
struct Comparison {
    int nearer = 0;
    int further = 0;

    bool isSignificant() const
    {
        return nearer > further && nearer - further > kSignificance * std::sqrt(nearer + further);
    }
};

/// The frame's values with its exposure matched to the anchor's by rank: each value becomes the anchor value of the
/// same rank, and values that tie share the mean of their ranks' anchor values. This takes out what the exposure
/// tables could not match, such as crushed blacks and clipped whites, before the frames are compared.
std::vector<double> matchedByRank(std::span<const int> frame, std::vector<int> anchor)
{
    std::ranges::sort(anchor);
    std::vector<std::size_t> order(frame.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::ranges::stable_sort(order, {}, [&](std::size_t index) { return frame[index]; });
    std::vector<double> matched(frame.size());
    for (std::size_t first = 0; first < order.size();) {
        std::size_t last = first + 1;
        while (last < order.size() && frame[order[last]] == frame[order[first]])
            ++last;
        const double share = std::accumulate(anchor.begin() + static_cast<std::ptrdiff_t>(first),
                                             anchor.begin() + static_cast<std::ptrdiff_t>(last), 0.0) /
                             static_cast<double>(last - first);
        for (std::size_t rank = first; rank < last; ++rank)
            matched[order[rank]] = share;
        first = last;
    }
    return matched;
}

/// How far the frame lies from the anchor at each point that both models take inside it, after its exposure has been
/// matched there. The second is for `other`.
std::pair<std::vector<double>, std::vector<double>> matchedDistances(std::span<const int> anchor,
                                                                     std::span<const std::optional<int>> frame,
                                                                     std::span<const std::optional<int>> other)
{
    std::vector<int> anchorValues;
    std::vector<int> frameValues;
    std::vector<int> otherValues;
    for (std::size_t index = 0; index < anchor.size(); ++index) {
        if (frame[index] && other[index]) {
            anchorValues.push_back(anchor[index]);
            frameValues.push_back(*frame[index]);
            otherValues.push_back(*other[index]);
        }
    }
    std::pair<std::vector<double>, std::vector<double>> distances = {matchedByRank(frameValues, anchorValues),
                                                                     matchedByRank(otherValues, anchorValues)};
    for (std::size_t index = 0; index < anchorValues.size(); ++index) {
        distances.first[index] = std::abs(distances.first[index] - anchorValues[index]);
        distances.second[index] = std::abs(distances.second[index] - anchorValues[index]);
    }
    return distances;
}

/// The median of the frames' differences at the points, after their exposures have been matched there.
double typicalMismatch(std::span<const int> anchor, std::span<const std::optional<int>> frame)
{
    std::vector<double> distances = matchedDistances(anchor, frame, frame).first;
    if (distances.empty())
        return std::numeric_limits<double>::infinity();
    const auto middle = distances.begin() + std::ssize(distances) / 2;
    std::ranges::nth_element(distances, middle);
    return *middle;
}

Comparison compare(std::span<const int> anchor, std::span<const std::optional<int>> frame,
                   std::span<const std::optional<int>> other)
{
    const auto [distances, otherDistances] = matchedDistances(anchor, frame, other);
    Comparison comparison;
    for (std::size_t index = 0; index < distances.size(); ++index) {
        comparison.nearer += distances[index] < otherDistances[index] ? 1 : 0;
        comparison.further += distances[index] > otherDistances[index] ? 1 : 0;
    }
    return comparison;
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
            refine(level, record_.iterationsCoarse);
            model_.moveToFinerLevel();
        }
        refine(0, record_.iterationsLevel0);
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

    void refine(int level, int mostSteps)
    {
        FocalLengths focal = focalLengths(level);
        for (int step = 0; step < mostSteps; ++step) {
            // Only the very first step sees two focal lengths: after it, the zoom is the model's business.
            if (step > 0 || level < firstLevel())
                focal.frame = focal.anchor;
            const bool moved = model_.compose(increment(level, focal), frame_.level(level).size) > kSettledMove;
            if (!moved)
                break;
        }
    }

    /// Keeps the model or none, whichever is a clear minimum of the frames' differences (the closer one first), and
    /// says whether either was. A step only follows the slope of those differences: beyond the reach of the coarsest
    /// level the steps wander, and where the exposures do not quite match they creep. Either ends in a model that
    /// looks like a result, and must not reach the warp as one.
    bool settle()
    {
        const LevelImage frame = frame_.level(0);
        MotionModel none(model_.kind());
        none.start(focalLengths(0), frame.size);
        std::array candidates = {candidate(model_, false), candidate(none, true)};
        if (candidates[1].mismatch < candidates[0].mismatch)
            std::swap(candidates[0], candidates[1]);
        for (const Candidate& candidate : candidates) {
            bool isBlind = true;
            bool isClear = true;
            for (const Position& move :
                 {Position{kProbeMove, 0}, {-kProbeMove, 0}, {0, kProbeMove}, {0, -kProbeMove}}) {
                MotionModel moved = candidate.model;
                moved.compose({1, 0, move.x, 0, 1, move.y, 0, 0, 1}, frame.size);
                const Comparison comparison =
                    compare(candidate.anchor, candidate.values, smoothedUnder(frame, candidate.points, moved));
                isBlind = isBlind && comparison.nearer + comparison.further == 0;
                isClear = isClear && comparison.isSignificant();
                if (!isClear && !isBlind)
                    break;
            }
            // Frames that offer nothing to go by keep the model they started with; a model that the steps moved must
            // show that it is better. Steps that took the frame out of sight of every sample point moved it blindly.
            if (isClear || (isBlind && candidate.isStart)) {
                model_ = candidate.model;
                return true;
            }
        }
        return false;
    }

    /// A model as the verdict sees it at level 0: where it samples, and what it finds there.
    struct Candidate {
        MotionModel model;
        bool isStart;
        std::vector<Pixel> points;
        std::vector<int> anchor;
        std::vector<std::optional<int>> values; ///< the frame's, under the model
        double mismatch;
    };

    Candidate candidate(const MotionModel& model, bool isStart) const
    {
        std::vector<Pixel> points = samplePoints(0, model);
        std::vector<int> anchor = smoothedAt(anchor_.level(0), points);
        std::vector<std::optional<int>> values = smoothedUnder(frame_.level(0), points, model);
        const double mismatch = typicalMismatch(anchor, values);
        return {model, isStart, std::move(points), std::move(anchor), std::move(values), mismatch};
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
