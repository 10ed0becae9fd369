/*
 * Runs a plug-in DLL against a simulated camera, frame by frame. Requests and notifications are
 * posted to the driver's queues under its lock, and settle() then lets the plug-in serve them with
 * the lock released. A frame goes a similar way: expose() makes it, then step() signals its
 * statistics and settles. Stills build on both: trigger, capture notification, exposure,
 * development, then the image pin. A null time_ means waiting on the driver in real time;
 * otherwise signalled events run on the stepped clock.
 */
#include "sim/windows/camera_rig.h"

#include <algorithm>

namespace sim {
namespace {

using std::chrono::microseconds;

constexpr int kMostFramesForStill = 60;
// Media Foundation counts sample times in units of 100 ns, so a stamp of 33,333 us becomes
// 333,330.
constexpr LONGLONG kTicksPerUs = 10;

std::string uniqueSuffix()
{
    // The process id keeps rigs of parallel processes apart and the counter those within one: the
    // first rig of process 1234 gets "-1234-1".
    static std::atomic<int> rigs{0};
    return '-' + std::to_string(GetCurrentProcessId()) + '-' + std::to_string(++rigs);
}

void writeFile(const std::wstring& path, ByteSpan bytes)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    const bool succeeded = WriteFile(file, bytes.data(), bytes.size(), &written, nullptr) && written == bytes.size();
    // Closed before the check, so that a failed write does not leak the handle.
    CloseHandle(file);
    require(succeeded, "the tuning file cannot be written beside the DLL");
}

Format formatFor(const GUID& subtype, Size size)
{
    return {subtype, size.width, size.height};
}

/// The earliest time stamp for a frame whose exposure starts now. Frames that come faster than a camera's run ahead
/// of the counter, so a lens that has just been moved has always settled.
microseconds realFrameTime()
{
    LARGE_INTEGER counter;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    const double nowUs = 1e6 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
    return microseconds(std::llround(nowUs + SensorRegisters().frameUs()));
}

LONGLONG sampleTimeOf(const Frame& frame)
{
    return static_cast<LONGLONG>(frame.timeUs) * kTicksPerUs;
}

} // namespace

std::wstring productDll()
{
    return programFolder() + L"ZarvelCameraPlugin.dll";
}

std::wstring dllWithStandIns()
{
    return programFolder() + L"stand-in\\ZarvelCameraPlugin.dll";
}

// ---- Life

CameraRig::CameraRig(RigSetup setup) : setup_(std::move(setup)), library_(setup_.dll)
{
    // The clock is taken over before any transform is made from the library.
    if (!setup_.realTime)
        time_ = SteppedTime::takeOver(library_.module());
    encoderControls(); // keeps the encoder loaded from one still to the next

    // The suffix must be in place before the file is named and the driver made, so that both carry
    // the same module name. Sensor "abc" and module "m" give "abc_m-1234-1.cpf" in the DLL's
    // folder.
    setup_.identity.moduleName += uniqueSuffix();
    const std::string name = setup_.identity.sensorName + '_' + setup_.identity.moduleName + ".cpf";
    tuningPath_ = setup_.dll.substr(0, setup_.dll.rfind(L'\\') + 1) + std::wstring(name.begin(), name.end());
    if (!setup_.tuningFile.empty())
        writeFile(tuningPath_, setup_.tuningFile);

    driver_ = make<CameraDriver>(setup_.identity, setup_.scene);
    camera().lens.fixedFocus = setup_.fixedFocus;
    try {
        if (setup_.open)
            open();
    } catch (...) {
        // The destructor does not run when a constructor throws, so the file is removed here.
        DeleteFileW(tuningPath_.c_str());
        throw;
    }
}

CameraRig::~CameraRig()
{
    close();
    DeleteFileW(tuningPath_.c_str());
}

void CameraRig::open()
{
    close();
    const auto source = make<DeviceSource>(
        driver_.Get(),
        std::vector<Pin>{
            {kPreviewPin, {formatFor(MFVideoFormat_NV12, setup_.preview)}},
            {kCapturePin, {formatFor(MFVideoFormat_NV12, setup_.video)}},
            {kImagePin, {{MFVideoFormat_NV12, setup_.still.width, setup_.still.height, setup_.stillStride}}}});
    // Made in the order of PinId, because pin() uses the id as an index.
    std::vector<PinHost> pins;
    for (const DWORD id : {kPreview, kVideo, kImage})
        pins.emplace_back(setup_.createTransform ? setup_.createTransform() : library_.createTransform(), *source.Get(),
                          id);
    pins[kImage].choose(formatFor(MFImageFormat_JPEG, setup_.still));
    pins[kVideo].choose(formatFor(MFVideoFormat_NV12, setup_.video));
    pins[kPreview].choose(formatFor(MFVideoFormat_NV12, setup_.preview));
    // The members are set only once every pin has its format; an exception before this leaves the
    // rig closed.
    source_ = source;
    pins_ = std::move(pins);
}

void CameraRig::close()
{
    // The pins were made on the source, so they go first. Unlike stop(), this posts no kStop.
    pins_.clear();
    source_.Reset();
    const auto held = driver_->lock();
    driver_->imaging.stop();
}

// ---- Queues

void CameraRig::send(const Record& request)
{
    {
        const auto held = driver_->lock();
        driver_->queues.post(request);
    }
    settle();
}

void CameraRig::send(const Notification& notification)
{
    {
        const auto held = driver_->lock();
        driver_->queues.post(notification);
    }
    settle();
}

void CameraRig::settle()
{
    if (!time_)
        return driver_->await([&] { return driver_->queues.drained(); });
    auto held = driver_->lock();
    const auto events = driver_->queues.events();
    held.unlock();
    time_->runSignalled(events);
}

// ---- Streams

Stream CameraRig::currentStream() const
{
    const auto held = driver_->lock();
    require(driver_->imaging.isStreaming(), "no stream runs");
    return driver_->imaging.stream();
}

void CameraRig::start(Stream stream)
{
    // A stream without a size takes the one its mode has in the setup, 640 by 480 for video by
    // default.
    if (stream.size == Size{}) {
        const Size moving = stream.mode == StreamMode::Video ? setup_.video : setup_.preview;
        stream.size = stream.mode == StreamMode::Still ? setup_.still : moving;
    }
    // The old stream's kStop is served before the new stream is announced.
    stop();
    {
        const auto held = driver_->lock();
        driver_->queues.post(Notification(notify::kStream, driver_->imaging.start(stream)));
    }
    settle();
}

void CameraRig::stop()
{
    {
        const auto held = driver_->lock();
        if (driver_->imaging.isStreaming())
            driver_->queues.post(Notification(notify::kStop));
        driver_->imaging.stop();
    }
    settle();
}

Frame CameraRig::expose()
{
    const microseconds earliest = time_ ? time_->now() : realFrameTime();
    const auto held = driver_->lock();
    // Comes before the exposure, so that what the callback moves already shows in this frame.
    if (beforeFrame)
        beforeFrame(camera());
    camera().pauseUntil(static_cast<double>(earliest.count()));
    return driver_->imaging.expose();
}

Frame CameraRig::step(int frames)
{
    Frame frame;
    for (int count = 0; count < frames; ++count) {
        frame = expose();
        // The clock reaches the frame's stamp before its statistics are signalled, so handlers run
        // at the frame's time.
        if (time_)
            time_->advanceTo(microseconds(frame.timeUs));

        auto held = driver_->lock();
        driver_->queues.signal(Queues::kStatistics);
        held.unlock();
        if (!time_ && currentStream().mode != StreamMode::Still) {
            // Handlers take turns: when a later one looks at its queue, the one for this frame has finished.
            driver_->await([&] { return driver_->imaging.statisticsWereRead(); });
            held.lock();
            // Nothing is posted here; the signal alone makes the later handler take its turn.
            driver_->queues.signal(Queues::kNotification);
            held.unlock();
        }
        settle();
    }
    return frame;
}

std::optional<int> CameraRig::stepUntil(const std::function<bool()>& condition, int limit)
{
    for (int frames = 0;; ++frames) {
        // Tested before the first frame and again after the last: a limit of 60 allows 61 tests,
        // and a condition that already holds returns 0. The limit must not be negative.
        if (condition())
            return frames;
        if (frames == limit)
            return std::nullopt;
        step();
    }
}

Nv12 CameraRig::picture()
{
    const PinId id = currentStream().mode == StreamMode::Video ? kVideo : kPreview;
    auto held = driver_->lock();
    // Picture and stamp are read under one lock, so they belong to the same frame; the transform
    // runs after its release.
    Nv12 picture = driver_->imaging.picture();
    const LONGLONG time = sampleTimeOf(camera().frame());
    held.unlock();
    picture.bytes = bytesOf(pin(id).pass(makeSample(picture.bytes, time)).Get());
    return picture;
}

// ---- Stills

Nv12 CameraRig::develop(Size size)
{
    const auto held = driver_->lock();
    return driver_->imaging.isp.develop(camera().picture(size.width, size.height));
}

void CameraRig::encode(TakenStill& still)
{
    const Nv12& picture = still.picture;
    const LONGLONG time = sampleTimeOf(still.frame);
    still.sample =
        pin(kImage).pass(setup_.stillPitch == 0 ? makeSample(picture.bytes, time)
                                                : make2DSample(picture.bytes, picture.width, setup_.stillPitch, time));
    still.jpeg = bytesOf(still.sample.Get());
}

void CameraRig::awaitTrigger()
{
    const auto completed = [&] {
        const auto held = driver_->lock();
        return driver_->queues.triggersCompleted();
    };
    // Counted before the request, because send() settles and may already complete the trigger;
    // then no frame is stepped.
    const int before = completed();
    send(request::stillTrigger());
    if (stepUntil([&] { return completed() != before; }, kMostFramesForStill))
        return;
    send(Notification(notify::kCapture, 0));
    throw std::runtime_error("the still trigger was not completed");
}

TakenStill CameraRig::takeStill()
{
    // Throws when no stream runs, before anything is sent, and remembers what to restart
    // afterwards.
    const Stream running = currentStream();
    const auto awaitsFlash = [&] {
        const auto held = driver_->lock();
        return driver_->imaging.mainFlashIsDue();
    };
    awaitTrigger();
    if (!running.carriesStills())
        start({.mode = StreamMode::Still});
    send(Notification(notify::kCapture, 1));

    TakenStill still;
    // At least one frame is taken, and more while the main flash is still due; the last is the
    // still.
    do
        still.frame = step();
    while (awaitsFlash());
    still.picture = develop(setup_.still);
    encode(still);

    send(Notification(notify::kCapture, 0));
    if (!running.carriesStills())
        start(running);
    return still;
}

void CameraRig::exposeBracket(HdrStill& still)
{
    // Held over all three exposures, so nothing else that takes the lock comes between them.
    // expose() and develop() lock again on this thread, so the lock must allow recursion.
    const auto held = driver_->lock();
    const SensorRegisters usual = camera().sensor.written();
    // Without exposures from the plug-in, all three frames use the registers in force.
    const auto bracket = driver_->imaging.hdrExposures.value_or(std::array{usual, usual, usual});
    for (std::size_t index = 0; index < bracket.size(); ++index) {
        camera().sensor.preset(bracket[index]);
        if (const Frame frame = expose(); index == 1)
            still.frame = frame;
        still.exposures[index] = develop(setup_.still);
        driver_->hdr.deliver(index, still.exposures[index]);
    }
    camera().sensor.preset(usual);
    if (driver_->hdr.hasInputs())
        driver_->queues.post(Notification(notify::kHdrTrigger));
}

HdrStill CameraRig::takeHdrStill()
{
    const Stream running = currentStream();
    send(request::value(set::kHdr, 1));
    awaitTrigger();
    // Restarts even when the running stream carries stills, since this one must be marked as HDR.
    start({.mode = StreamMode::Still, .hdr = true});
    send(Notification(notify::kCapture, 1));

    HdrStill still;
    exposeBracket(still);
    // The trigger posted by exposeBracket() is served here, before endCapture() asks for the
    // result.
    settle();
    {
        const auto held = driver_->lock();
        still.result = driver_->hdr.endCapture();
    }
    still.picture = still.result ? still.result->picture : still.exposures[1];
    encode(still);

    send(Notification(notify::kCapture, 0));
    start(running);
    send(request::value(set::kHdr, 0));
    return still;
}

} // namespace sim
