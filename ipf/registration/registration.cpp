#include "ipf/registration/registration.h"

#include "ipf/registration/linearisation.h"
#include "ipf/registration/motion_model.h"
#include "ipf/registration/robust_fit.h"
#include "ipf/registration/sample_points.h"

#include <cmath>
#include <new>

namespace qv::hdr {
namespace {

constexpr int kMostLevels = 16;
constexpr int kFewestTargetPoints = 400;

/// A step that moves no corner further than this, in pixels of its level, is the last of that level.
constexpr double kSettledMove = 0.01;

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

    Transform run()
    {
        if (record_.matchMode == kMatchOnPoints)
            listed_ = selectPoints(frame_.level(listLevel()), record_.targetPoints, record_.band);
        model_.start(focalLengths(firstLevel()), frame_.level(firstLevel()).size);
        for (int level = firstLevel(); level > 0; --level) {
            refine(level, record_.iterationsCoarse);
            model_.moveToFinerLevel();
        }
        refine(0, record_.iterationsLevel0);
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

    Transform increment(int level, FocalLengths focal) const
    {
        const LevelImage frame = frame_.level(level);
        const LinearSystem system = linearise(anchor_.level(level), frame, samplePoints(level), model_, focal);
        const std::optional<Parameters> fitted =
            system.height() > system.width ? fitRobustly(system, selectWeightFunction("tukey"), record_.fitPasses)
                                           : std::nullopt;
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
    if (pyramids.empty() || std::ranges::any_of(pyramids, isEmpty) || transforms.size() < records.size())
        return false;

    try {
        std::vector<Transform> results(transforms.begin(), transforms.end());
        for (std::size_t index = 0; index < records.size(); ++index) {
            const qv_hdr_align_params& record = records[index];
            if (record.registers) {
                if (!isWorkable(record, index, pyramids))
                    return false;
                const Transform motion = FrameRegistration(pyramids[record.anchor], pyramids[index], record).run();
                if (isKnown(record.kind))
                    results[index] = motion;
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
