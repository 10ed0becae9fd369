#include "plugin/controller/host/host_controller.h"

#include "plugin/platform/hresult.h"
#include "plugin/platform/trace.h"

namespace qv::plugin {

// ---- Life ----

CAdvCI3A::CAdvCI3A(DriverChannel driver, ControlOwner& owner, IUnknown& identity)
    : owner_(owner), shared_(driver, identity, [this](Timer timer) { onTimeout(timer); }),
      tuning_(shared_, controls_, [this] { onEnginesStarted(); })
{
}

CAdvCI3A::~CAdvCI3A()
{
    CAdvCI3A::StopCallbacks();
}

HRESULT CAdvCI3A::Init()
{
    const ScopedLock lock(shared_.lock);
    QV_RETURN_IF_FAILED(events_.CreateEvents());
    QV_RETURN_IF_FAILED(tuning_.identifyCamera());
    controls_.focus.ProbeAutoFocus(tuning_.sensor().isTestPattern);
    controls_.flash.ReadFlashInfo(tuning_.sensor().alwaysHasFlash);
    QV_RETURN_IF_FAILED(events_.EnableEvents());
    QV_RETURN_IF_FAILED(tuning_.startEngines());
    hdr_.readResolutions(tuning_.sensor().hdrResolutions);
    return S_OK;
}

HRESULT CAdvCI3A::StartCallbacks(DWORD workQueue, LONG priority)
{
    if (eventCallback_)
        return eventCallback_->watchAgain();
    if (workQueue == MFASYNC_CALLBACK_QUEUE_ALL) {
        workQueue = MFASYNC_CALLBACK_QUEUE_MULTITHREADED;
        priority = 0;
    }
    const auto thenExpireRefusedTimers = [this](void (CAdvCI3A::*handler)()) {
        return [this, handler] {
            (this->*handler)();
            const ScopedLock lock(shared_.lock);
            shared_.completions.expireRefusedTimers();
        };
    };
    C3AWorkQueueAsyncCallback::Watches watches{
        {{events_.notification(), thenExpireRefusedTimers(&CAdvCI3A::OnNotificationEvent)},
         {events_.statistics(), thenExpireRefusedTimers(&CAdvCI3A::OnStatisticsEvent)},
         {events_.request(), thenExpireRefusedTimers(&CAdvCI3A::OnControlRequestEvent)}}};
    auto callback = makeComObject<C3AWorkQueueAsyncCallback>(workQueue, priority, std::move(watches));
    QV_RETURN_IF_FAILED(callback->Start());
    eventCallback_ = callback;
    const ScopedLock lock(shared_.lock);
    shared_.watchDriver = [watcher = callback.Get()] { return watcher->watchAgain(); };
    return S_OK;
}

void CAdvCI3A::StopCallbacks()
{
    if (eventCallback_)
        eventCallback_->Stop();
    shared_.completions.stopTimers();
}

IUnknown* CAdvCI3A::findInterface(REFIID iid)
{
    return Facets{controls_.exposure, controls_.whiteBalance, controls_.focus, controls_.flash, tuning_}.find(iid);
}

void CAdvCI3A::onEnginesStarted()
{
    loop_.SetFaces({});
    controls_.picture.forgetUploads();
    controls_.stabiliser.configure();
    SyncSettings();
}

// ---- A frame ----

void CAdvCI3A::OnStatisticsEvent()
{
    const ScopedLock lock(shared_.lock);
    if (paused_ || !shared_.stream.runs3A())
        return;

    const auto flashState = loop_.SetStatistics(capture_.awaitsPreFlash());
    if (!flashState || capture_.takeSkippedFrame())
        return;
    loop_.noteFrameUsed();
    // A capture step sends no report: what it fulfils waits for the next normal frame's, and is not dropped.
    if (shared_.isCaptureArmed())
        return capture_.step(*flashState);

    loop_.Run3A();
    controls_.focus.FocusSequenceStep();
    controls_.stabiliser.RunDvs();
    if (shared_.region.focusDone && shared_.region.exposureDone)
        shared_.completions.fulfil(Completion::Region);
    shared_.completions.report();
}

void CAdvCI3A::onTimeout(Timer timer)
{
    if (timer == Timer::Focus) {
        controls_.focus.OnFocusTimeout();
    } else if (timer == Timer::Region) {
        controls_.focus.OnRegionTimeout();
        shared_.region.focusDone = shared_.region.exposureDone = true;
    }
}

void CAdvCI3A::onVideoFrame()
{
    if (eventCallback_)
        eventCallback_->watchIfStranded();
}

void CAdvCI3A::SetFaces(const qv_face_list& faces)
{
    const ScopedLock lock(shared_.lock);
    if (controls_.exposure.wantsFaces())
        loop_.SetFaces(faces);
}

bool CAdvCI3A::IsStreamActive()
{
    const ScopedLock lock(shared_.lock);
    return shared_.stream.IsStreamActive();
}

// ---- Settings and scenes ----

void CAdvCI3A::SyncSettings()
{
    ADVCI_SETTINGS_RECORD record{};
    if (SUCCEEDED(shared_.driver.get(property::kSettingsRecord, record)))
        ApplySettings(record);
    else
        controls_.focus.ApplyFocusMode(controls_.focus.mode());
}

void CAdvCI3A::ApplySettings(const ADVCI_SETTINGS_RECORD& record)
{
    enterScene(sceneFromFlags(record.sceneFlags));
    owner_.storeJpegQuality(record.jpegQuality);
    controls_.picture.adjustments = {static_cast<std::int8_t>(record.brightness),
                                     static_cast<std::int8_t>(record.contrast), static_cast<std::int8_t>(record.hue),
                                     MapSaturation(record.saturation)};
    controls_.focus.ApplyFocusMode(focusModeFromFlags(record.focusFlags));
    controls_.exposure.applySettings(record);
    controls_.whiteBalance.applySettings(record);
    controls_.exposure.OnAeTargetRequest(record.targetMode);
    // Switching the compensation off would put the target mode that the record has just given back to normal.
    if (record.backlightCompensation != 0)
        controls_.exposure.SetBacklightCompensation(TRUE);
    if (controls_.flash.hasFlash())
        controls_.flash.OnFlashModeRequest(record.flashFlags);
}

const ScenePreset* CAdvCI3A::enterScene(Scene scene)
{
    controls_.exposure.OnAeTargetRequest(scene == Scene::Backlit ? QV_AIQ_TARGET_SHADOWS : QV_AIQ_TARGET_NORMAL);
    controls_.picture.adjustments = {};
    const ScenePreset* preset = presetOf(scene);
    if (preset)
        scene_ = scene;
    return preset;
}

HRESULT CAdvCI3A::ApplyScenePreset(Scene scene)
{
    const ScenePreset* preset = enterScene(scene);
    if (!preset)
        return refusalOf(scene);

    controls_.focus.ApplyFocusMode(preset->focus);
    controls_.focus.pushMode();
    controls_.whiteBalance.SetAwbMode(preset->whiteBalance);
    controls_.exposure.SetFlickerMode(static_cast<std::int32_t>(preset->flicker));
    controls_.flash.SetFlashMode(preset->flash);
    controls_.exposure.SetExposureMode(ExposureMode::Auto);
    controls_.exposure.SetMeteringMode(preset->metering);
    controls_.picture.SelectColorEffect(0);
    if (scene == Scene::Sports)
        controls_.exposure.preferShortExposures();
    return S_OK;
}

HRESULT CAdvCI3A::GetSceneMode(std::uint32_t& scene)
{
    const ScopedLock lock(shared_.lock);
    scene = static_cast<std::uint32_t>(scene_);
    return S_OK;
}

HRESULT CAdvCI3A::SetSceneMode(std::uint32_t scene)
{
    QV_RETURN_IF_FAILED(checkWatching(shared_));
    const ScopedLock lock(shared_.lock);
    const Scene before = scene_;
    QV_RETURN_IF_FAILED(ApplyScenePreset(Scene{scene}));
    if (scene_ != before)
        shared_.driver.push(control::kSceneMode, ADVCI_EXT_PAYLOAD{.flags = presetOf(scene_)->flags});
    return S_OK;
}

HRESULT CAdvCI3A::GetColorEffect(std::uint32_t& effect)
{
    const ScopedLock lock(shared_.lock);
    effect = controls_.picture.selectedEffect();
    return S_OK;
}

HRESULT CAdvCI3A::SelectColorEffect(std::uint32_t effect)
{
    QV_RETURN_IF_FAILED(checkWatching(shared_));
    const ScopedLock lock(shared_.lock);
    return controls_.picture.SelectColorEffect(effect);
}

// ---- Stills ----

void CAdvCI3A::SetStillMediaType(const GUID& category, IMFMediaType* type)
{
    hdr_.SetStillMediaType(category, type);
}

void CAdvCI3A::DumpCapture(std::int64_t sampleTime, std::uint32_t stillCount)
{
    const ScopedLock lock(shared_.lock);
    comGuarded([&] {
        tuning_.DumpCapture(sampleTime, stillCount);
        return S_OK;
    });
}

ExifItemsPtr CAdvCI3A::CreateExifItems()
{
    const ScopedLock lock(shared_.lock);
    const FlashControl& flash = controls_.flash;
    StillFacts still{.flashFired = flash.lastStateSent() == QV_AIQ_FLASH_MAIN && flash.stillMode() != AeFlashMode::Off,
                     .whiteBalance = controls_.whiteBalance.mode(),
                     .brightness = controls_.picture.adjustments.brightness,
                     .makernote = shared_.engines->makernote()};
    controls_.exposure.describe(still);
    return exif_.CreateExifItems(still);
}

std::int64_t CAdvCI3A::GetStillExposureInfo()
{
    const ScopedLock lock(shared_.lock);
    return capture_.GetStillExposureInfo();
}

std::vector<std::uint8_t> CAdvCI3A::PrepareRawMakernote(std::uint32_t width, std::uint32_t height)
{
    const ScopedLock lock(shared_.lock);
    const Bytes blob = shared_.engines->rawMakernote(width, height);
    return {blob.begin(), blob.end()};
}

} // namespace qv::plugin
