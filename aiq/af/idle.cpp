#include "aiq/af/idle.h"

#include "aiq/af/hold_reasons.h"
#include "aiq/af/lens_learning.h"
#include "aiq/af/lens_steps.h"
#include "aiq/af/monitor.h"
#include "aiq/af/search.h"
#include "aiq/af/window_update.h"

namespace qv::aiq::af {
namespace {

/// A scene that changes during a glide must not become the reference.
void watchSceneWhileGliding(State& af)
{
    if (!af.search.referencesDue)
        return;
    ChangeCounts& changed = af.census.brightnessChange;
    for (const Window& window : af.windowsInUse())
        changed.add(window.brightness.change, window.brightness.value);
    const bool disturbed = changed.over18th > af.layout.quarter || changed.over32nd > af.layout.half;
    if (disturbed && af.glide.step < af.search.step) {
        af.search.referencesDue = false;
        af.search.interrupted = false;
        af.monitor.evidenceFrames = 0;
    }
}

void learnFromSearch(State& af, LensLearning& learning)
{
    const CurveCounts& spread = af.census.spread;
    const bool telling = spread.over18th <= af.layout.half || spread.over7th > af.layout.quarter;
    if (af.search.referencesDue && af.command.status == Status::Focused && telling)
        learning.observeFocus(af.lens, af.frame.position);
    learning.adjust(af.lens);
}

/// False when the frame needs nothing more.
bool closeSearch(State& af, LensLearning* learning)
{
    if (!af.command.finalReached) {
        af.command.finalReached = true;
        if (learning)
            learnFromSearch(af, *learning);
    }
    return !(af.frame.still() && (af.command.concluded() || af.still.answered));
}

/// Video does not hunt in the dark.
void updateLowLightHold(State& af)
{
    std::optional<Level>& hold = af.monitor.lowLightHold;
    const Level brightness = af.scene.brightness;
    const auto startHold = [&] {
        hold = brightness;
        af.search.inconclusive = 0;
    };
    // One rule a frame: a hold just started would pass the release test at once, its brightness being more than four
    // fifths of itself.
    if (brightness < af.tuning.lowLight && af.command.status == Status::Idle) {
        startHold();
    } else if (brightness < af.tuning.dimLight()) {
        if (hold && brightness * 5 > *hold * 4)
            hold.reset();
        if (af.search.inconclusive > kInconclusiveLimit - 2)
            startHold();
    } else {
        hold.reset();
    }
}

/// False when the frame needs nothing more.
bool closeSearchInVideo(State& af)
{
    af.command.finalReached = true;
    updateLowLightHold(af);
    if (af.search.inconclusive > kInconclusiveLimit - 1) {
        af.command.status = Status::Failed;
        af.search.noteResult();
        return false;
    }
    return !af.monitor.lowLightHold;
}

} // namespace

void runIdleFrame(State& af, LensLearning* learning)
{
    if (af.frame.position == 0) {
        af.moveTo(af.lens.infinity);
        return;
    }
    // A repeated frame is no step of the glide, nor does it show where the lens now stands: a step taken on it would
    // leave the glide a step short, and references taken from it would soon call for another search.
    if (af.glide.active && af.frame.video()) {
        if (!af.frame.fresh)
            return;
        continueGlide(af);
        watchSceneWhileGliding(af);
        return;
    }

    gradeSceneDetail(af);
    if (!(af.frame.video() ? closeSearchInVideo(af) : closeSearch(af, learning)))
        return;
    if (af.search.referencesDue && (!af.frame.fresh || !takeReferences(af)))
        return;
    if (!monitorScene(af))
        return;
    if (!af.monitor.seen.upheaval)
        findHoldReasons(af);
    if (af.monitor.seen.holdReasons == 0)
        startSearch(af);
}

} // namespace qv::aiq::af
