/*
 * Runs the stabilisation of one video stream. For each frame, statistics go to the local
 * estimator, stabilise turns them into one motion per axis, and the suspensions turn that into a
 * correction. Correction, shear and zoom meet in warp_, from which computeMorphGrid makes the
 * grid. Setters may change zoom, frequencies, wave length and non-blanking ratio between frames.
 * The estimator exists only if the setup asks for 2, 4 or 6 axes; without it, only zoom and lens
 * shape the grid.
 */
#include "dvs/stream.h"

#include "dvs/logs.h"

#include <algorithm>

namespace qv::dvs {
namespace {

// With both sides at most 16384, a product of width and height is at most 2^28 and fits an int.
constexpr int kLongestSide = 16384; ///< quads

bool isPossible(qv_dvs2_size_bq size, int shortestSide)
{
    return std::min(size.width_bq, size.height_bq) >= shortestSide &&
           std::max(size.width_bq, size.height_bq) <= kLongestSide;
}

// Returns its argument so that the check can sit in the constructor's initialiser list. The sizes
// are checked first, which also keeps the sums of the margins below from overflowing.
const qv_dvs2_setup& checked(const qv_dvs2_setup& setup, const Printer& print)
{
    print.require(isPossible(setup.source_bq, 1) && isPossible(setup.output_bq, 1) &&
                      isPossible(setup.envelope_bq, 0) && isPossible(setup.ispfilter_bq, 0),
                  "impossible picture size");
    print.require(setup.envelope_bq.width_bq + setup.ispfilter_bq.width_bq < setup.source_bq.width_bq &&
                      setup.envelope_bq.height_bq + setup.ispfilter_bq.height_bq < setup.source_bq.height_bq,
                  "the margins leave nothing of the source");
    print.require(std::isfinite(setup.nonblanking_ratio), "impossible non-blanking ratio");
    return setup;
}

} // namespace

Stream::Stream(const qv_dvs2_setup& setup, float zoom, const Tuning& tuning, const LensDistortion& lens, Printer print)
    : print_(print), setup_(checked(setup, print)), weights_(tuning.weightsFor(setup)),
      minLocalMotion_(tuning.minLocalMotion), grid_(setup, tuning.resolutionFor(setup.source_bq), print),
      horizontalCoefficients_(grid_.cells.columns * grid_.cellSize),
      verticalCoefficients_(grid_.cells.rows * grid_.cellSize), warp_{.lens = lens}, morphGrid_(setup, print)
{
    print("qv_dvs:CalcBaseFoV: %f\n", baseFieldOfView(setup));
    // During construction a refused zoom is an error, and so are limits marked shiftsOnly; a later
    // call of setZoom does not look at that mark.
    if (!setZoom(zoom) || room_.shiftsOnly)
        throw Error(QV_ERR_GENERAL);
    if (stabilises(setup))
        estimator_.emplace(grid_, setup.num_axis, rollingSpeed());
    // Has to follow the creation of the estimator, since without one it skips the coefficients.
    setWaveLength(grid_.waveLength);
    setCutOffFrequencies(tuning.cutOffFrequency);
    printMembers(tuning.cutOffFrequency);
}

bool Stream::takeStatistics(const qv_dvs2_stat_planes& statistics)
{
    return estimator_ && estimator_->local.takeStatistics(statistics);
}

// Requires an estimator. The steps build on one another, and each log call has to come before the
// next step changes what it reads.
void Stream::stabilise(std::uint32_t frameNumber, Logs& logs)
{
    auto& [local, global] = *estimator_;
    local.sumAreaPhases();
    logs.areaPhases(*this);
    local.compareWithLastFrame();
    logs.turns(*this);
    // Must run before global.update, while perFrame still holds the motion of the previous frame.
    local.subtractInertia(global.perFrame, global.responses());
    logs.inertia(*this);
    local.measure();
    logs.localMotions(*this);
    global.update(local.samples(), minLocalMotion_);
    logs.globalMotion(*this);

    for (std::size_t axis = 0; axis < kAxes; ++axis) {
        float& motion = global.perFrame[axis];
        if (!suspensions_[axis].step(motion, reserveForRollingShutter(axis, motion))) {
            print_("qv_dvs:Hit to border axis %d on frame %d\n", static_cast<int>(axis + 1),
                   static_cast<int>(frameNumber));
            // Written through the reference into global.perFrame, so the zero also enters the next
            // frame's inertia.
            motion = 0;
        }
        warp_.correction[axis] = suspensions_[axis].correction();
    }
    logs.correction(*this);
}

/// The shear has first call on an axis's room. Returns what it leaves.
float Stream::reserveForRollingShutter(std::size_t axis, float motion)
{
    const float ratio = setup_.nonblanking_ratio;
    // The shear uses |motion * ratio| / 2 of the room, so this is the motion that uses it up. With
    // a limit of 0.1 and a ratio of 0.8 it is 0.25: a motion of 0.1 takes 0.04 and leaves 0.06,
    // while 0.5 is cut to 0.25 and leaves nothing. A ratio of 0 makes the bound huge, and the
    // shear then costs no room.
    const float fastest = 2 * room_.limits[axis] / std::max(std::abs(ratio), kTiny);
    warp_.rollingShutter[axis] = std::clamp(motion, -fastest, fastest);
    return std::max(0.0f, room_.limits[axis] - std::abs(warp_.rollingShutter[axis] * ratio) * 0.5f);
}

void Stream::computeMorphGrid()
{
    // Uses the warp as the last stabilise or setZoom left it.
    morphGrid_.compute(warp_);
}

bool Stream::setZoom(float zoom)
{
    const float fieldOfView = baseFieldOfView(setup_);
    const float inverseMagnification = fieldOfView / zoom;
    print_("qv_dvs:CalcInvMag: InvMag (%f) = Fov(%f) / digital_zoom_ratio(%f)\n", inverseMagnification, fieldOfView,
           zoom);
    // isnormal also turns away what the first test lets through, such as a NaN zoom or one so
    // large that the quotient vanishes. Both failing returns come before any member changes, so
    // the old zoom stays in force.
    if (zoom <= 0 || !std::isnormal(inverseMagnification))
        return false;
    const auto room = stabilises(setup_) ? displacementLimits(setup_, weights_, zoom, print_) : DisplacementLimits{};
    if (!room)
        return false;

    warp_.inverseMagnification = inverseMagnification;
    room_ = *room;
    // The limits are in units of the output, so zooming out narrows them. A table may be asked for before the next
    // frame.
    for (std::size_t axis = 0; axis < kAxes; ++axis) {
        // Passes the current shear back in to cut it to the new limits, then confines the
        // suspension to what is left. Zooming in again does not restore a shear cut here; the next
        // frame sets it anew.
        suspensions_[axis].confine(reserveForRollingShutter(axis, warp_.rollingShutter[axis]));
        warp_.correction[axis] = suspensions_[axis].correction();
    }
    return true;
}

void Stream::setCutOffFrequencies(const PerAxis& frequencies)
{
    for (std::size_t axis = 0; axis < kAxes; ++axis)
        suspensions_[axis].setCutOff(frequencies[axis]);
    // What was gathered under the old frequencies must not carry over into the next frame.
    forgetLastFrame();
}

void Stream::setNonBlankRatio(float ratio)
{
    // Stored first because rollingSpeed reads it. The shear in warp_ keeps its value until the
    // next frame or zoom.
    setup_.nonblanking_ratio = ratio;
    if (estimator_)
        estimator_->global.setRollingSpeed(rollingSpeed());
}

void Stream::setWaveLength(float waveLength)
{
    // Kept even without an estimator. The coefficients are skipped then, as areaSize may still be
    // 0.
    grid_.waveLength = waveLength;
    if (!estimator_)
        return;
    horizontalCoefficients_.compute(grid_.areaSize, waveLength);
    verticalCoefficients_.compute(grid_.areaSize, waveLength);
}

void Stream::forgetLastFrame()
{
    for (Suspension& suspension : suspensions_)
        suspension.reset();
    if (estimator_)
        estimator_->local.forgetLastFrame();
}

float Stream::rollingSpeed() const
{
    // Converts a distance in half diagonals to a share of the frame's height, times the ratio. For
    // 960 x 540 quads half the diagonal is about 550.7, so a ratio of 0.9 gives about 0.918.
    return grid_.unitLength * setup_.nonblanking_ratio / static_cast<float>(setup_.source_bq.height_bq);
}

void Stream::printMembers(const PerAxis& cutOffFrequencies) const
{
    // The format takes exactly six values, one for each axis, and has to change if the number of
    // axes does.
    const auto printAxes = [&](const char* name, const PerAxis& values) {
        print_("qv_dvs:%s = %f %f %f %f %f %f\n", name, values[0], values[1], values[2], values[3], values[4],
               values[5]);
    };
    print_("qv_dvs:Img_w       = %d\n", grid_.source.width_bq);
    print_("qv_dvs:Img_h       = %d\n", grid_.source.height_bq);
    print_("qv_dvs:GridPerArea = %d\n", grid_.gridPerArea);
    print_("qv_dvs:GridSize    = %d\n", grid_.cellSize);
    print_("qv_dvs:GridCountH  = %d\n", grid_.cells.columns);
    print_("qv_dvs:GridCountV  = %d\n", grid_.cells.rows);
    print_("qv_dvs:NumAxis = %d\n", setup_.num_axis);
    // The area counts print as 0 when the stream does not stabilise.
    print_("qv_dvs:VAreaNumX = %d\n", grid_.verticalAreas.columns);
    print_("qv_dvs:VAreaNumY = %d\n", grid_.verticalAreas.rows);
    print_("qv_dvs:HAreaNumX = %d\n", grid_.horizontalAreas.columns);
    print_("qv_dvs:HAreaNumY = %d\n", grid_.horizontalAreas.rows);
    print_("qv_dvs:SampleNum_H = %d\n", grid_.horizontalAreas.count());
    print_("qv_dvs:SampleNum_V = %d\n", grid_.verticalAreas.count());
    print_("qv_dvs:SampleNum = %d\n", static_cast<int>(grid_.areas.size()));
    print_("qv_dvs:UnitLength = %f\n", grid_.unitLength);
    print_("qv_dvs:NonBlankRatio = %f\n", setup_.nonblanking_ratio);
    print_("qv_dvs:MinLocalMotion = %f\n", minLocalMotion_);
    print_("qv_dvs:AreaInv = %f\n", grid_.inverseCellsPerArea());
    printAxes("DisplaceLimit", room_.limits);
    printAxes("F0", cutOffFrequencies);
    print_("qv_dvs:RollingSpeed = %f\n", rollingSpeed());
}

} // namespace qv::dvs
