#include "plugin/controller/host/region.h"

#include "plugin/platform/trace.h"

namespace qv::plugin {
namespace {

using namespace std::chrono_literals;

constexpr auto kRequestTimeout = 5000ms;

void clearRegion(SharedState& shared, Controls& controls)
{
    // A time-out that a request of its own still waits for must stay.
    if (!shared.completions.isOwed(Completion::Focus))
        shared.completions.cancelTimer(Timer::Focus);

    if (controls.exposure.metering() == MeteringMode::Spot)
        controls.exposure.SetMeteringMode(MeteringMode::Average);
    controls.focus.clearRegion();
    controls.exposure.lockWhenConverged(false);
    controls.exposure.unlock();
    shared.region = {};
}

void setRegion(SharedState& shared, Controls& controls, const ADVCI_REGION_PAYLOAD& request)
{
    const qv_aiq_af_window area = shared.stream.clipToFrame(request.bounds);
    controls.focus.setWindow(shared.stream.MapRectToAiq(area));
    controls.exposure.aimAt(centreOf(area));
    if (area.width == 0 || area.height == 0) {
        traceFailure("3A: the region of interest is empty");
        shared.region = {};
        return;
    }

    if (controls.focus.isAvailable() && (request.kinds & request.kFocus))
        controls.focus.focusOnRegion();
    controls.focus.lockAfterRun(request.lockFocus != 0);

    if (request.kinds & request.kExposure) {
        shared.region.exposureDone = false;
        controls.exposure.unlock();
        controls.exposure.SetExposureMode(ExposureMode::Auto);
        controls.exposure.SetMeteringMode(MeteringMode::Spot);
    }
    controls.exposure.lockWhenConverged(request.lockExposure != 0);
    shared.region.active = true;
}

} // namespace

void OnRegionRequest(SharedState& shared, Controls& controls, const ADVCI_REGION_PAYLOAD& request)
{
    if (shared.isCaptureArmed())
        return traceProgress("3A: a region of interest is ignored during a capture");

    const qv_aiq_rect& bounds = request.bounds;
    if (bounds.left == 0 && bounds.top == 0 && bounds.right == 0 && bounds.bottom == 0)
        clearRegion(shared, controls);
    else
        setRegion(shared, controls, request);

    shared.completions.owe(Completion::Region);
    shared.completions.startTimer(Timer::Region, kRequestTimeout);
}

void dropRegionAfterStill(SharedState& shared, Controls& controls)
{
    if (!std::exchange(shared.region.active, false))
        return;
    controls.focus.ApplyFocusMode(FocusMode::Auto);
    controls.exposure.SetMeteringMode(MeteringMode::Average);
    shared.driver.push(control::kRegion, ADVCI_REGION_PAYLOAD{});
}

} // namespace qv::plugin
