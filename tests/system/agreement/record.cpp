// Records the 3A library in closed loop with the simulated camera: record_3a_run FILE
#include "sim/tuning/characterisation_records.h"
#include "tests/aiq/rig.h"
#include "tests/system/agreement/engine.h"

#include <cstdio>
#include <cstring>
#include <deque>

namespace qv::test {
namespace {

/// Every two seconds the camera sees something else.
void changeTheWorld(int frame, sim::Camera& camera, Inputs& inputs)
{
    // The changes lie 60 frames apart, two seconds at 30 frames per second. A frame number without
    // a case changes nothing, so a setting lasts until a later case replaces it: the face stays
    // from frame 180 to 299. A light is replaced as a whole, so the 60 Hz mains of frame 120 ends
    // at frame 240.
    switch (frame) {
    case 0:
        camera.light = {.lux = 100, .kelvin = 2856};
        break;
    case 60:
        camera.light = {.lux = 20'000, .kelvin = 6500};
        camera.setScene(sim::Scene::chart(2000).fill({0, 0, 1, 0.3}, {{2.5f, 3, 4}, 1e5f}));
        break;
    case 120:
        camera.light = {.lux = 1500, .kelvin = 4000, .mainsHz = 60};
        inputs.frameKind = QV_AIQ_FRAME_VIDEO;
        break;
    case 180:
        camera.setScene(sim::Scene::chart(1500).fill({0.25, 0.25, 0.6, 0.7}, {{0.15f, 0.09f, 0.06f}, 500, 1}));
        // The face covers the patch just painted into the scene, in units of 1/8192 of the
        // picture: 0.25 gives 2048, 0.6 gives 4915 and 0.7 gives 5734.
        inputs.face = {2048, 2048, 4915, 5734, 0, 0, 1, 90};
        inputs.faceCount = 1;
        break;
    case 240:
        camera.light = {.lux = 8, .kelvin = 3200};
        inputs.frameKind = QV_AIQ_FRAME_CONTINUOUS;
        break;
    case 300:
        camera.light = {.lux = 800, .kelvin = 5000};
        camera.setScene(sim::Scene::chart(150));
        inputs.frameKind = QV_AIQ_FRAME_PREVIEW;
        inputs.faceCount = 0;
        inputs.ev = -0.7f;
        break;
    }
}

void measure(sim::Camera& camera, Inputs& inputs)
{
    // The camera must step first, so that the time and the statistics belong to the same new
    // frame.
    inputs.timeUs = camera.step().timeUs;
    const sim::Statistics& statistics = camera.statistics(Inputs::kGridWidth, Inputs::kGridHeight);
    // Copies as many bytes as the destination array has, so the camera's cells must have the same
    // layout and number as those of Inputs.
    std::memcpy(inputs.colour.data(), statistics.colour.data(), sizeof inputs.colour);
    std::ranges::copy(statistics.focusA, inputs.focusA.begin());
    std::ranges::copy(statistics.focusB, inputs.focusB.begin());
}

void obey(const Decisions& decisions, sim::Camera& camera, Inputs& inputs)
{
    // Closes the loop: the decisions change the camera and also the inputs of the next pass. The
    // white point goes back in as the previous result. The lens position and the time of its move
    // change only when the focus decision asks for a move.
    const qv_aiq_sensor_exposure& codes = decisions.exposure.registers;
    camera.sensor.write(
        {codes.coarse_integration, codes.analog_gain_code, codes.digital_gain_code, codes.frame_length});
    camera.correction = sim::RawCorrection::forLight(camera.light.kelvin);
    inputs.whitePoint = decisions.whitePoint;
    if (decisions.focus.move) {
        camera.lens.position = inputs.lensPosition = decisions.focus.lens_position;
        inputs.lensMoveTimeUs = inputs.timeUs;
    }
}

bool record(const char* path)
{
    Recording recording(path, std::ios::out);
    auto tuning = sim::sampleTuning().aiqb();
    auto nvm = sim::sampleNvm().image();
    bool written = recording.transfer(tuning, nvm);

    Engine engine(tuning, nvm);
    sim::Camera camera(sim::Scene::chart(300));
    // Members not named here start as zero. The white point therefore has a colour temperature of
    // 0, and the first pass runs without an earlier result.
    Inputs inputs{.lensPosition = camera.lens.position,
                  .timing = kSensorTiming,
                  .crop = kFullCrop,
                  .blockSize = sim::Statistics::kBlockSize};
    const AeSnapshot first = AeSnapshot::of(camera.step());
    // A new exposure reaches the frames only after a delay, and this queue always holds as many
    // exposures as there are frames of delay. Its front is the one that the current frame was
    // taken with. With a delay of 2, the decision of frame 0 would come to the front at frame 2.
    // Until then the exposure that the camera started with fills the queue.
    std::deque<Exposure> onTheirWay(sim::module::kExposureDelayFrames, {first.exposure, first.registers, first.flash});

    for (int frame = 0; frame < kRecordedFrames; ++frame) {
        changeTheWorld(frame, camera, inputs);
        measure(camera, inputs);
        inputs.exposure = onTheirWay.front();
        Pass pass = engine.run(inputs);
        // The transfer stands before the && so that it runs even after an earlier one has failed.
        // It must also come before obey(), which alters the inputs that this pass was given.
        written = recording.transfer(inputs, pass) && written;

        obey(pass.decisions, camera, inputs);
        onTheirWay.pop_front();
        onTheirWay.push_back(pass.decisions.exposure);
    }
    return written;
}

} // namespace
} // namespace qv::test

int main(int count, char** arguments)
{
    if (count == 2 && qv::test::record(arguments[1]))
        return 0;
    std::fputs("record_3a_run needs the path of a file that it can write\n", stderr);
    return 1;
}
