#include "ipf/registration/registration.h"

#include "ipf/registration/linearisation.h"
#include "ipf/registration/motion_model.h"
#include "ipf/registration/robust_fit.h"
#include "ipf/registration/sample_points.h"

#include <cmath>
#include <limits>
#include <new>

namespace qv::hdr {
namespace {

constexpr int kMostLevels = 16;
constexpr int kFewestTargetPoints = 400;

/// A step that moves no corner further than this, in pixels of its level, is the last of that level.
constexpr double kSettledMove = 0.01;

/// A match is a clear minimum of the frames' differences: moved by this many pixels either way along either axis, it
/// leaves them further apart by more than the margin. Frames whose model was right have measured up to 0.96 of the
/// nearest move, so the margin refuses a few of them; most that ran astray measured 0.97 or more.
constexpr double kProbeMove = 2;
constexpr float kClearMinimum = 0.95F;

/// The median of the frames' differences at the sample points.
float typicalMismatch(std::vector<float> mismatches)
{
    if (mismatches.empty())
        return std::numeric_limits<float>::infinity();
    const auto middle = mismatches.begin() + std::ssize(mismatches) / 2;
    std::ranges::nth_element(mismatches, middle);
    return *middle;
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

    /// Keeps the model or none, whichever leaves the frames closer, and says whether that is a clear minimum of
    /// their differences. A step only follows the slope of those differences: beyond the reach of the coarsest level
    /// the steps wander, and where the exposures do not quite match they creep. Either ends in a model that looks like
    /// a result, and must not reach the warp as one.
    bool settle()
    {
        const std::vector<Pixel> points = samplePoints(0);
        const LevelSize size = frame_.level(0).size;
        const std::vector<int> anchor = smoothedAt(anchor_.level(0), points);
        const auto mismatchOf = [&](const MotionModel& model) {
            return typicalMismatch(mismatchesAt(anchor, frame_.level(0), points, model));
        };
        MotionModel none(model_.kind());
        none.start(focalLengths(0), size);
        const float found = mismatchOf(model_);
        if (const float unmoved = mismatchOf(none); unmoved < found) {
            model_ = none;
            return settle(unmoved, mismatchOf, size);
        }
        return settle(found, mismatchOf, size);
    }

    template <typename MismatchOf>
    bool settle(float mismatch, const MismatchOf& mismatchOf, LevelSize size) const
    {
        float nearest = std::numeric_limits<float>::infinity();
        for (const Position& move : {Position{kProbeMove, 0}, {-kProbeMove, 0}, {0, kProbeMove}, {0, -kProbeMove}}) {
            MotionModel moved = model_;
            moved.compose({1, 0, move.x, 0, 1, move.y, 0, 0, 1}, size);
            nearest = std::min(nearest, mismatchOf(moved));
        }
        // Frames that offer nothing to go by keep the model they started with.
        const bool isBlind = std::isinf(mismatch) || (mismatch == 0 && nearest == 0);
        return isBlind || mismatch < kClearMinimum * nearest;
    }

    Transform increment(int level, FocalLengths focal) const
    {
        const LevelImage frame = frame_.level(level);
        const LinearSystem system = linearise(anchor_.level(level), frame, samplePoints(level), model_, focal);
        const std::optional<Parameters> fitted =
            system.height() > system.width ? fitRobustly(system, selectWeightFunction("tukey"), record_.fitPasses)
                                           : std::nullopt;
        // A fit that never solved has no parameters. Its first guess, all ones, is no small increment: the frame would
        // be thrown far off.
        return incrementOf(model_.kind(), fitted.value_or(restingParameters(model_.kind())), focal, frame.size);
    }

    std::vector<Pixel> samplePoints(int level) const
    {
        if (record_.matchMode != kMatchOnPoints)
            return gridPoints(model_, frame_.level(level).size, record_.targetPoints);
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
