// bench_dll WHERE: the whole statistics pass through the built DLL, from the driver's event to the last upload.
// The simulated camera's time is left out, also that within the plug-in's calls to it. WHERE ends each row's name.
#include "bench/row.h"
#include "sim/windows/camera_rig.h"

#include <algorithm>

namespace {

using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr int kWarmUpFrames = 20;
constexpr int kTimedFrames = 61;
/// A pass must be over before the next frame's statistics come.
constexpr double kFrameTimeMs = 33;

/// Throws when the pass has left out `lastCall`: a dropped frame must not count as a fast one.
Milliseconds timeOnePass(sim::CameraRig& rig, sim::Op lastCall)
{
    rig.driver().clearLog();
    const auto before = rig.time().realTimeInItems();
    rig.step();
    auto taken = rig.time().realTimeInItems() - before;
    for (const sim::Call& call : rig.driver().calls())
        taken -= call.realTime;
    sim::require(!rig.driver().calls(lastCall).empty(), "the plug-in did not finish a pass");
    return taken;
}

void measure(const std::string& name, sim::StreamMode mode, sim::Op lastCall)
{
    sim::RigSetup setup;
    setup.dll = sim::productDll();
    sim::CameraRig rig(setup);
    // The light never rests, so that every frame has new parameters to upload.
    rig.beforeFrame = [](sim::Camera& camera) { camera.light.kelvin = 3000 + 40 * (camera.frame().index + 1); };
    rig.send(sim::request::value(sim::set::kStabilisation, mode == sim::StreamMode::Video));
    rig.start({.mode = mode});
    rig.step(kWarmUpFrames);

    std::vector<Milliseconds> passes(kTimedFrames);
    std::ranges::generate(passes, [&] { return timeOnePass(rig, lastCall); });
    std::ranges::sort(passes);
    bench::printRow(name, passes[kTimedFrames / 2].count(), "one frame at 30 a second", kFrameTimeMs, 1);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string where = argc > 1 ? std::string(" ") + argv[1] : "";
    try {
        measure("DLL pass in preview" + where, sim::StreamMode::Preview, sim::Op::UploadParameters);
        measure("DLL pass in stabilised VGA" + where, sim::StreamMode::Video, sim::Op::SetMorphTable);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_dll: %s\n", error.what());
        return 1;
    }
}
