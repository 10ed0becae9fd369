/*
 * Drives the plug-in, created through COM, through a scripted session on a simulated camera and
 * reports what it measured. A Tour owns the rig, and its stages run in runTour()'s order, as they
 * leave camera state and results for one another. Frames exposed through Tour::step() enter the
 * log; those that the stills and the video take straight from the rig do not, so the convergence
 * figures cover settling and face tracking alone. finish() closes the rig, checks for violations
 * and only then writes the log and the summary.
 */
#include "sim/demo/tour.h"

#include "plugin/controller/interfaces.h"
#include "sim/demo/frame_log.h"
#include "sim/demo/scenes.h"
#include "sim/windows/camera_rig.h"

#include <qv/face.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>

namespace sim::demo {
namespace {

using qv::plugin::ADVCI_FACE_PAYLOAD;

constexpr double kRoomLux = 130;
constexpr int kCloseUpLens = 360;
constexpr Size kVideoSize{640, 480};

ComPtr<IMFTransform> createRegisteredTransform()
{
    ComPtr<IMFTransform> transform;
    check(CoCreateInstance(CLSID_Plugin, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(transform.GetAddressOf())),
          "CoCreateInstance of the registered plug-in");
    return transform;
}

/// It goes to standard output.
void silenceFaceLog(const PluginLibrary& dll)
{
    qv_face_session anySession{};
    dll.exported<decltype(qv_face_set_debug_level)>("qv_face_set_debug_level")(&anySession, -1);
}

/// A hand that trembles at 3 Hz across and 5 Hz up and down.
void shake(Camera& camera)
{
    constexpr double kShareOfView = 0.012;
    // At 0.10 turns a frame the motion across repeats every 10 frames, which is 3 Hz at 30 frames
    // a second; 0.17 gives 5.1 Hz. The 30 steps that measureJitter() sums thus span three whole
    // periods across, wherever they begin.
    const double turns = 2 * std::numbers::pi * camera.frame().index;
    camera.view.shiftX = kShareOfView * std::sin(0.10 * turns);
    camera.view.shiftY = kShareOfView * std::sin(0.17 * turns);
}

double burntOutPercent(const Nv12& picture)
{
    constexpr int kBurntOutLuma = 250;
    // In NV12 the luma plane comes first, one byte a pixel, so the count stops after width x
    // height bytes and leaves out the chroma. With 640 x 480 that is 307200 bytes, and 3072 bright
    // ones make 1%.
    const int pixels = picture.width * picture.height;
    const auto isBurntOut = [](int luma) { return luma >= kBurntOutLuma; };
    return 100.0 * std::count_if(picture.bytes.begin(), picture.bytes.begin() + pixels, isBurntOut) / pixels;
}

class Tour {
public:
    Tour(Scene scene, const TourSetup& setup);

    void settle();
    void trackFace();
    void takeStills();
    void stabiliseVideo();
    void finish();

private:
    void step(int frames = 1);
    int reportedFaces() const;
    double measureJitter();
    void save(const char* name, const Nv12& picture) const;
    void save(const char* name, std::span<const char> bytes) const;
    void save(const char* name, const FrameBytes& bytes) const;

    TourSetup setup_;
    CameraRig rig_;
    // Declared after rig_, so that an exception that unwinds the tour releases this interface
    // before the rig is destroyed.
    ComPtr<qv::plugin::IAdvCIAWBControl> whiteBalance_;

    FrameLog log_;
    int framesPanned_ = 0;
    int framesWithFace_ = 0;
    double burntOutInStill_ = 0; ///< per cent
    double burntOutInHdr_ = 0;
    bool hdrMerged_ = false;
    double jitterWithout_ = 0; ///< pixels
    double jitterWith_ = 0;
};

Tour::Tour(Scene scene, const TourSetup& setup)
    : setup_(setup), rig_({.scene = std::move(scene),
                           .preview = setup.preview,
                           .video = kVideoSize,
                           .still = setup.still,
                           .createTransform = createRegisteredTransform}),
      log_{.trueKelvin = setup.kelvin, .sharpLens = module::focusPosition(kSubjectDistanceMm)}
{
    silenceFaceLog(rig_.library());
    whiteBalance_ = query<qv::plugin::IAdvCIAWBControl>(rig_.control().Get(), qv::plugin::IID_IAdvCIAWBControl);
    rig_.camera().light = {.lux = kRoomLux, .kelvin = setup.kelvin};
}

/// Exposes preview frames, and logs them.
void Tour::step(int frames)
{
    for (int count = 0; count < frames; ++count) {
        const Frame frame = rig_.step();
        std::uint32_t kelvin = 0;
        check(whiteBalance_->GetColorTemperature(&kelvin), "GetColorTemperature");
        log_.frames.push_back({.level = rig_.camera().statistics().mean(module::kGreenRed),
                               .exposureUs = frame.registers.exposureUs(),
                               .gain = frame.registers.gain(),
                               .kelvin = static_cast<double>(kelvin),
                               .lens = frame.lens.focusPosition(),
                               .faces = reportedFaces()});
    }
}

int Tour::reportedFaces() const
{
    const Record& report = rig_.driver().queues.control(set::kFace, 0);
    return valueAt<ADVCI_FACE_PAYLOAD>(report.bytes, Record::kDataOffset).count;
}

void Tour::settle()
{
    constexpr int kFramesToSettle = 45;
    rig_.start();
    rig_.send(request::procAmp(KSPROPERTY_VIDEOPROCAMP_BACKLIGHT_COMPENSATION, 1));
    rig_.camera().lens.position = kCloseUpLens; // as if the last picture had been a close-up
    // The first frame is stepped alone, so that first.png and the log's first record both show the
    // start of the convergence. The 44 frames below complete the 45.
    step();
    save("first.png", rig_.picture());
    step(kFramesToSettle - 1);
}

void Tour::trackFace()
{
    constexpr int kMostFramesToFind = 60;
    constexpr int kFramesToAdapt = 60;
    constexpr std::array kPan{0.015, 0.03, 0.015, 0.0}; // shares of the field of view

    rig_.send(request::faces(ADVCI_FACE_PAYLOAD::kSteer3A | ADVCI_FACE_PAYLOAD::kReport | ADVCI_FACE_PAYLOAD::kDraw));
    // The detector searches a part of each frame. While nothing moves, one developed picture can stand for them all.
    const Nv12 unmoving = rig_.driver().imaging.picture();
    // Ends at the first report of a face or after 60 frames. Each round exposes a new frame but
    // hands the preview pin the same developed picture, which holds only as long as neither the
    // scene nor the view moves.
    for (int frame = 0; frame < kMostFramesToFind && reportedFaces() == 0; ++frame) {
        step();
        rig_.pin(CameraRig::kPreview).pass(makeSample(unmoving.bytes));
    }
    if (reportedFaces() > 0) {
        // The shifts return to 0, so the later stages start from an unmoved view. While the view
        // moves, the picture is developed anew for each frame, and the report is read again after
        // that, since step() logged its count before.
        for (const double shift : kPan) {
            rig_.camera().view.shiftX = shift;
            step();
            rig_.picture();
            ++framesPanned_;
            framesWithFace_ += reportedFaces() > 0;
        }
    }
    // These are the last frames to be logged, so finish() takes its final exposure, white balance
    // and focus from the end of them.
    step(kFramesToAdapt);
    save("settled.png", rig_.picture());
}

void Tour::takeStills()
{
    const TakenStill still = rig_.takeStill();
    save("still.jpg", still.jpeg);
    burntOutInStill_ = burntOutPercent(still.picture);

    rig_.step(10);
    const HdrStill hdr = rig_.takeHdrStill();
    save("hdr.jpg", hdr.jpeg);
    burntOutInHdr_ = burntOutPercent(hdr.picture);
    hdrMerged_ = hdr.result && hdr.result->merged;
}

/// Starts a video, and follows the point of the scene that the DLL's warp puts in the middle of each frame. The
/// jitter is the RMS of its steps, in pixels.
double Tour::measureJitter()
{
    constexpr int kLeadInFrames = 10;
    constexpr int kFrames = 30;
    const Stabilisation& stabilisation = rig_.driver().imaging.stabilisation;
    // The frame is stepped first, so that its view and the warp table belong together. Adding the
    // camera's shift, in source pixels, to the table's source point gives a point of the scene:
    // with a source 640 wide, a shift of 0.01 adds 6.4, and a warp that moves its source point by
    // -6.4 cancels it.
    const auto nextPoint = [&] {
        const View view = rig_.step().view;
        const Size source = stabilisation.sourceSize();
        const auto [x, y] = stabilisation.table().value().luma.sourceOf(kVideoSize.width / 2, kVideoSize.height / 2);
        return std::pair{x + view.shiftX * source.width, y + view.shiftY * source.height};
    };

    rig_.start({.mode = StreamMode::Video, .grid = {40, 30}});
    rig_.step(kLeadInFrames);
    double squares = 0;
    // The first point is only the reference; 30 more frames give 30 steps. If each step were 3
    // pixels across and 4 down, the sum would be 750 and the result 5.
    auto last = nextPoint();
    for (int frame = 0; frame < kFrames; ++frame) {
        const auto point = nextPoint();
        squares += std::pow(point.first - last.first, 2) + std::pow(point.second - last.second, 2);
        last = point;
    }
    return std::sqrt(squares / kFrames);
}

void Tour::stabiliseVideo()
{
    // A moving camera looks at the whole map in every frame, and its motion filters see no fine detail.
    constexpr int kMapWidth = 384;
    // The division below is in whole numbers: a scene 1536 wide is coarsened by 4, and one
    // narrower than 384 would give 0, which max() raises to 1.
    Camera& camera = rig_.camera();
    camera.setScene(coarsened(camera.scene(), std::max(1, camera.scene().width() / kMapWidth)));
    rig_.beforeFrame = shake;
    jitterWithout_ = measureJitter();
    check(rig_.control()->SetFeature(FID_VIDEO_STABLIZATION, TRUE), "SetFeature");
    rig_.settle();
    jitterWith_ = measureJitter();
}

void Tour::finish()
{
    // The tour's own reference goes before the rig closes. Violations are asked for after closing,
    // so those made during it count too.
    whiteBalance_.Reset();
    rig_.close();
    if (const auto violations = rig_.driver().violations(); !violations.empty())
        throw std::runtime_error("the plug-in broke the driver's protocol: " + violations.front());
    save("frames.csv", log_.csv());
    save("convergence.svg", log_.svg());

    const FrameRecord& first = log_.frames.front();
    const FrameRecord& last = log_.frames.back();
    // Time and gain are multiplied so that a trade between them doesn't count as a change: 10 ms x
    // 2 equals 20 ms x 1.
    const auto exposure = [](const FrameRecord& frame) { return frame.exposureUs * frame.gain; };
    std::printf("\n  Exposure       %.1f ms x %.1f -> %.1f ms x %.1f, %s\n", first.exposureUs / 1000, first.gain,
                last.exposureUs / 1000, last.gain, log_.steadiness(exposure, 0.05).c_str());
    std::printf("  White balance  %.0f K -> %.0f K under a light of %.0f K, %s\n", first.kelvin, last.kelvin,
                log_.trueKelvin, log_.steadiness(&FrameRecord::kelvin, 0.03).c_str());
    std::printf("  Focus          lens %.0f -> %.0f, where %.0f is sharpest, %s\n", first.lens, last.lens,
                log_.sharpLens, log_.steadiness(&FrameRecord::lens, 0.01).c_str());
    if (const auto found = log_.firstFrameWithFace())
        std::printf("  Face           steers exposure and focus from frame %d; followed in %d of %d frames of a pan\n",
                    *found, framesWithFace_, framesPanned_);
    else
        std::printf("  Face           none found\n");
    std::printf("  HDR            %.1f%% of the still is burnt out, %.1f%% of the HDR still (%s)\n", burntOutInStill_,
                burntOutInHdr_, hdrMerged_ ? "three exposures merged" : "not merged: the middle exposure");
    std::printf("  Video          jitter %.1f pixels a frame without stabilisation, %.1f with it\n\n", jitterWithout_,
                jitterWith_);
}

void Tour::save(const char* name, const Nv12& picture) const
{
    if (const std::string path = setup_.folder + '/' + name; !savePng(path, toPicture(picture)))
        throw std::runtime_error("cannot write " + path);
}

void Tour::save(const char* name, std::span<const char> bytes) const
{
    const std::string path = setup_.folder + '/' + name;
    // Flushing within the expression brings a failed write to light here; the destructor would
    // swallow it. A file that didn't open fails the same test.
    if (!std::ofstream(path, std::ios::binary).write(bytes.data(), std::ssize(bytes)).flush())
        throw std::runtime_error("cannot write " + path);
}

void Tour::save(const char* name, const FrameBytes& bytes) const
{
    save(name, std::span(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

} // namespace

void say(const char* what)
{
    std::printf("== %s\n", what);
    std::fflush(stdout);
}

void runTour(Scene scene, const TourSetup& setup)
{
    say("Creating the plug-in through COM, on the preview, video and image pins");
    Tour tour(std::move(scene), setup);
    say("Starting dark, tinted and out of focus; letting exposure, white balance and focus settle");
    tour.settle();
    say("Looking for a face, and following it while the camera pans");
    tour.trackFace();
    say("Taking a still and an HDR still");
    tour.takeStills();
    say("Filming with a shaking hand, without and with stabilisation");
    // Comes after the other stages because it leaves the camera with a coarsened scene and a
    // shaking view, which would spoil the face search and the stills.
    tour.stabiliseVideo();
    tour.finish();
}

} // namespace sim::demo
