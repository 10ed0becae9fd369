#include "ipf/redeye/corrector.h"

#include "common/status.h"
#include "ipf/redeye/boundary_scan.h"
#include "ipf/redeye/red_edges.h"

#include <qv/redeye.h>

#include <cstdlib>

namespace qv::redeye {
namespace {

// An iris is at most 13 mm across and an adult's eyes' centres lie at least 54 mm apart: in a frontal face an iris
// spans at most a quarter of the eye points' spacing, and about a third in a face turned by 45 degrees (the spacing
// shortened to 71%, the iris's height unchanged). What is measured is the red area between the red edges, which runs
// wider than the pupil: on drawn red pupils 1.2 to 1.4 times its diameter as a rule, 2.2 times at most. A small child's
// eyes lie closer, as little as 5 wide-open pupils apart; drawn red pupils 4.9 diameters apart are left alone in 61 of
// 2,323 eyes, 5.6 apart in 8, and 6.75 apart (an adult's) in none.
constexpr int kMaxPupilPercentOfEyeSpacing = 34;

qv_redeye_patch* makePatch(const Image& corrected, const Rect& area)
{
    auto* const patch = static_cast<qv_redeye_patch*>(std::malloc(sizeof(qv_redeye_patch)));
    if (!patch)
        return nullptr;
    *patch = {area.x, area.y, packedFrame(area.width, area.height, corrected.layout())};
    patch->frame.data = std::malloc(patch->frame.size);
    if (!patch->frame.data) {
        qv_redeye_free(patch);
        return nullptr;
    }
    Image(patch->frame, {area.x, area.y}).copyFrom(corrected, area);
    return patch;
}

} // namespace

const char* describe(Refusal refusal)
{
    switch (refusal) {
    case Refusal::OutsideStill:
        return "the point lies outside the still";
    case Refusal::NoRedNearPoint:
        return "no red pixel within 8 pixels of the point";
    case Refusal::NoPupilFound:
        return "no pupil around the red pixel (too large, or cut by the border)";
    case Refusal::NoPupilShape:
        return "no threshold gives the red area the shape of a pupil";
    case Refusal::NoOutline:
        return "the outline could not be traced";
    case Refusal::NoRedEdges:
        return "too few red edges on the left or right";
    case Refusal::NoColours:
        return "no typical colour of pupil or skin";
    case Refusal::NotRed:
        return "the pupil is not clearly redder than the iris and skin around it";
    case Refusal::RedRunsOn:
        return "the red runs on beside the pupil, as along a lid or crease";
    case Refusal::BeyondTheEye:
        return "the red lies beyond the edge of the eye around the point, as on a lid";
    case Refusal::NothingToRecolour:
        return "nothing within the outline looks like pupil";
    }
    return "";
}

Attempt attemptEye(const Image& still, Point eye)
{
    const std::optional<Point> seed = still.contains(eye) ? findSeed(still, eye) : std::nullopt;
    if (!seed)
        return {.refusal = still.contains(eye) ? Refusal::NoRedNearPoint : Refusal::OutsideStill};
    const std::optional<Location> location = locatePupil(still, *seed);
    if (!location)
        return {.refusal = Refusal::NoPupilFound};
    const std::optional<Pupil> pupil = segmentPupil(still, *location);
    if (!pupil)
        return {.refusal = Refusal::NoPupilShape};
    std::optional<Outline> outline = traceBoundary(still, *location, *pupil);
    if (!outline)
        return {.refusal = Refusal::NoOutline};
    if (!traceRedEdges(*outline, still, pupil->glint))
        return {.refusal = Refusal::NoRedEdges};
    const std::optional<References> references = measureReferences(still, location->red, pupil->glint, *outline);
    if (!references)
        return {.refusal = Refusal::NoColours};
    // Every step so far would take skin, or a brown or hazel iris, for a pupil: they pass the seed's test for red.
    const Redness redness = measureRedness(still, *outline, pupil->glint);
    if (!isRedEye(redness))
        return {.refusal = Refusal::NotRed, .redness = redness};
    if (!isRingedOnEverySide(redness))
        return {.refusal = Refusal::RedRunsOn, .redness = redness};
    if (!liesOnTheEye(shareWithinTheEye(still, eye, outline->redArea())))
        return {.refusal = Refusal::BeyondTheEye, .redness = redness};
    std::optional<Correction> correction = retouch(still, *outline, *references);
    if (correction)
        correction->pupil = outline->redArea();
    return {.correction = std::move(correction), .refusal = Refusal::NothingToRecolour, .redness = redness};
}

std::optional<Correction> correctEye(const Image& still, Point eye)
{
    return attemptEye(still, eye).correction;
}

bool fitsAnIris(const Correction& correction, double eyeSpacing)
{
    return std::max(correction.pupil.width, correction.pupil.height) * 100.0 <=
           eyeSpacing * kMaxPupilPercentOfEyeSpacing;
}

} // namespace qv::redeye

qv_redeye_patch* qv_redeye_correct(const qv_frame_descr* image, const qv_redeye_eye_point* eye)
{
    using namespace qv::redeye;
    if (!image || !eye || (image->layout != QV_FRAME_I420 && image->layout != QV_FRAME_PACKED32))
        return nullptr;
    qv_frame_descr packed = *image;
    packed.stride = 0;
    if (!extentOf(packed))
        return nullptr;
    return qv::guardedOr(nullptr, [&] {
        std::optional<Correction> correction = correctEye(Image(packed), {eye->x, eye->y});
        return correction ? makePatch(correction->pixels.image(), correction->area) : nullptr;
    });
}

void qv_redeye_free(qv_redeye_patch* patch)
{
    if (patch)
        std::free(patch->frame.data);
    std::free(patch);
}
