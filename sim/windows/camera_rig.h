// The built DLL, opened through COM on a simulated camera and stepped one frame at a time.
//
//     sim::CameraRig rig;
//     rig.camera().light.kelvin = 2856;
//     rig.start();
//     rig.send(sim::request::extended(sim::request::kFocus, sim::request::kFocusOnce));
//     rig.step(60);
//     const sim::Nv12 preview = rig.picture();
//     const sim::FrameBytes jpeg = rig.takeStill().jpeg;
//
// Each function returns once the plug-in has done all that follows from it, and throws when COM refuses something.
// Rigs can live side by side, in one process or in several. Several threads may use one rig, but only one at a time
// may open, close, start, stop or take a still; a call can then return while another thread still serves it.
#pragma once

#include "sim/tuning/sample_tuning.h"
#include "sim/tuning/tuning_file.h"
#include "sim/windows/driver/camera_driver.h"
#include "sim/windows/host.h"
#include "sim/windows/stepped_time.h"

namespace sim {

/// The plug-in as it is installed, and the same code with stand-ins for the ISP's programs, which HDR needs.
std::wstring productDll();
std::wstring dllWithStandIns();

struct RigSetup {
    Identity identity; ///< the rig makes the module's name, and with it the tuning file's, one of its own
    Scene scene = Scene::chart();
    bool fixedFocus = false;
    ByteVector tuningFile = writeTuningFile(sampleTuning().aiqb()); ///< empty: there is no file

    Size preview{320, 240};
    Size video{640, 480};
    Size still{320, 240};
    int stillPitch = 0;  ///< unless 0, stills come in 2-D buffers whose rows are this far apart
    int stillStride = 0; ///< the image pin's default stride; 0 states none

    std::wstring dll = dllWithStandIns();
    /// Without one, transforms come from the DLL's class object. It must lead to `dll`.
    std::function<ComPtr<IMFTransform>()> createTransform;
    /// Leaves the plug-in with Media Foundation's own queues and clock. Such a rig cannot live beside a stepped one,
    /// and waits in vain when the plug-in skips a frame or leaves a queue unread.
    bool realTime = false;
    bool open = true;
};

struct TakenStill {
    Frame frame;  ///< of an HDR capture, the middle one
    Nv12 picture; ///< what entered the image pin
    ComPtr<IMFSample> sample;
    FrameBytes jpeg;
};

struct HdrStill : TakenStill {
    std::array<Nv12, 3> exposures;
    /// When the plug-in reports none, the driver delivers the middle exposure.
    std::optional<HdrChannel::Result> result;
};

class CameraRig {
public:
    enum PinId : DWORD { kPreview, kVideo, kImage };

    explicit CameraRig(RigSetup setup = {});
    ~CameraRig();

    /// Loads a transform on each pin. When it throws, the rig is closed.
    void open();
    /// Releases the transforms, and with them the plug-in's hold on the camera.
    void close();

    CameraDriver& driver() const { return *driver_.Get(); }
    Camera& camera() const { return driver_->imaging.camera; }
    const PluginLibrary& library() const { return library_; }
    PinHost& pin(PinId id) { return pins_.at(id); }
    /// The control object. Query it for the exposure, white-balance, focus, flash and tuning interfaces.
    ComPtr<IAdvCIExtControl> control() const { return pins_.at(kPreview).control(); }
    const std::wstring& tuningPath() const { return tuningPath_; }

    // ---- Queues and time

    void send(const Record& request);
    void send(const Notification& notification);
    /// Lets the plug-in serve what was queued in another way.
    void settle();
    /// Lets time pass without a frame. The clock is the one of all rigs in the process.
    void wait(std::chrono::microseconds time) { time_->advanceTo(time_->now() + time); }
    SteppedTime& time() const { return *time_; }

    // ---- Streams

    /// Stops the stream before it, if one runs.
    void start(Stream stream = {});
    void stop();
    /// Exposes frames and lets 3A run on each. The clock moves to their time stamps. Returns the last.
    Frame step(int frames = 1);
    /// Steps until the condition holds. Returns the frames that it took, or nothing when `limit` were not enough.
    std::optional<int> stepUntil(const std::function<bool()>& condition, int limit);
    /// Develops the last frame, and passes it through the stream's pin. It costs far more than a step.
    Nv12 picture();

    /// Called under the driver's lock before each frame, also within a still: move the camera or the scene here.
    std::function<void(Camera&)> beforeFrame;

    // ---- Stills. Both need a stream, and leave it running.

    /// Throws when the plug-in does not complete the trigger.
    TakenStill takeStill();
    HdrStill takeHdrStill();

private:
    Frame expose();
    Stream currentStream() const;
    Nv12 develop(Size size);
    void awaitTrigger();
    void encode(TakenStill& still);
    void exposeBracket(HdrStill& still);

    Platform platform_;
    RigSetup setup_;
    PluginLibrary library_;
    std::shared_ptr<SteppedTime> time_; ///< null in real time
    std::wstring tuningPath_;
    ComPtr<CameraDriver> driver_;
    std::vector<PinHost> pins_;
    ComPtr<DeviceSource> source_;
};

} // namespace sim
