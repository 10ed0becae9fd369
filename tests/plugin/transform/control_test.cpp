/*
 * Runs the plugin's transform, and its form for the KS proxy, against doubles of the camera,
 * driver and controller. Setting up a pin's transform creates a control kept with the camera
 * source, and further pins share it. The controller double logs its calls in script.events and the
 * driver double keeps the words it receives, so the tests can compare both order and exact
 * content. Three tests end with ModuleLock::count() at zero to show that no plugin object is left.
 */
#include "plugin/com/ks_plugin.h"
#include "plugin/platform/class_factory.h"
#include "plugin/platform/trace.h"
#include "tests/plugin/doubles/doubles.h"

#include <gtest/gtest.h>

#include <optional>

namespace doubles {
namespace {

using qv::plugin::ModuleLock;
using Events = std::vector<std::string>;

// The three sizes have different shapes, 16:9, 4:3 and 1:1. A pin's position in kPins is the
// number passed to open and connect, and 3 is the pin with an unknown category.
const sim::Format kWide{MFVideoFormat_NV12, 64, 36};
const sim::Format kNarrow{MFVideoFormat_NV12, 64, 48};
const sim::Format kSquare{MFVideoFormat_YUY2, 32, 32};
const std::vector<sim::Pin> kPins = {{sim::kPreviewPin, {kWide, kNarrow, kSquare}},
                                     {sim::kCapturePin, {kWide}},
                                     {sim::kImagePin, {kNarrow}},
                                     {GUID_NULL, {kWide}}};

// Asks for an output type only because that call makes the transform set itself up; the type is
// dropped and the result carries any failure.
HRESULT setUp(IMFTransform* transform)
{
    ComPtr<IMFMediaType> type;
    return transform->GetOutputAvailableType(0, 0, &type);
}

TEST(Control, IsSharedByThePinsOfACameraAndStopsBeforeItFreesAnything)
{
    const Camera camera(kPins);
    {
        ComPtr<IMFTransform> first = makeTransform();
        // Given before the transform is connected, so both numbers must be kept until the
        // controller starts, as "started 7 2" shows.
        EXPECT_EQ(sim::query<IMFRealTimeClientEx>(first.Get())->SetWorkQueueEx(7, 2), S_OK);
        // Held in an optional so that the pin that started the control can go first, while image
        // keeps the control running.
        std::optional<sim::PinHost> preview(std::in_place, std::move(first), *camera.source.Get(), 0);
        const sim::PinHost image = camera.open(2);
        EXPECT_EQ(camera.source->controlUsers(), 2u);
        EXPECT_EQ(preview->control().Get(), image.control().Get());
        EXPECT_EQ(camera.driver->hostKind, Words{0});
        script.owner->forwardFaceRequest({.flags = 1});

        preview.reset();
        EXPECT_EQ(camera.source->controlUsers(), 1u);
        EXPECT_EQ(script.events, (Events{"made", "started 7 2", "faces on"}));
    }
    // The order is the point: the controller stops before faces are turned off and is deleted
    // last.
    EXPECT_EQ(script.events, (Events{"made", "started 7 2", "faces on", "stopped", "faces off", "deleted"}));
    // Starts at 1 so that a failed GetCount cannot look like an empty store.
    UINT32 itemsLeft = 1;
    camera.source->attributes()->GetCount(&itemsLeft);
    EXPECT_EQ(itemsLeft, 0u);
    EXPECT_EQ(camera.source->references(), 1u);
    EXPECT_EQ(ModuleLock::count(), 0);
}

TEST(Control, AFailedSetUpIsTracedAndCanBeRepeated)
{
    const Camera camera(kPins);
    std::string failure;
    // The string is declared before the listener and so outlives it. The line is copied, as a view
    // need not stay valid after the call.
    const qv::plugin::TraceListener listener([&](qv::plugin::TraceArea area, std::string_view line) {
        if (area == qv::plugin::TraceArea::Failure)
            failure = line;
    });
    ComPtr<IMFTransform> transform = makeTransform();
    EXPECT_EQ(setUp(transform.Get()), E_FAIL) << "not connected";
    EXPECT_NE(failure.find("0x80004005"), std::string::npos) << failure;

    camera.source->connect(transform.Get(), 3);
    camera.driver->cameraType = 2;
    EXPECT_EQ(setUp(transform.Get()), E_OUTOFMEMORY);
    camera.driver->cameraType = 0;
    script.initResult = E_ACCESSDENIED;
    EXPECT_EQ(setUp(transform.Get()), E_ACCESSDENIED);
    // Replacing the whole script also clears initResult and the earlier events. A controller whose
    // start fails must still be stopped before it is deleted.
    script = {.startResult = E_ABORT};
    EXPECT_EQ(setUp(transform.Get()), E_ABORT);
    EXPECT_EQ(script.events, (Events{"made", "started -1 -1", "stopped", "deleted"}));
    EXPECT_EQ(camera.source->controlUsers(), 0u);

    script = {};
    // The control now comes up and the failure lies in the pin's category, so the transform stays
    // a user of it. Three attempts must still count as one user.
    for (int attempt = 0; attempt < 3; ++attempt)
        EXPECT_EQ(setUp(transform.Get()), E_FAIL) << "an unknown category";
    EXPECT_EQ(camera.source->controlUsers(), 1u);
    transform.Reset();
    EXPECT_EQ(camera.source->controlUsers(), 0u);
    EXPECT_EQ(ModuleLock::count(), 0);
}

TEST(Control, SendsSettingsAndFormatsToTheDriver)
{
    const Camera camera(kPins);
    sim::PinHost preview = camera.open(0);
    const ComPtr<IAdvCIExtControl> control = preview.control();
    Driver& driver = *camera.driver.Get();

    EXPECT_EQ(control->SetSceneMode(static_cast<ADVCI_SCENE_MODE>(11)), E_INVALIDARG);
    BOOL on = TRUE;
    EXPECT_EQ(control->GetFeature(FID_NOISE_REDUCTION, &on), E_NOTIMPL);
    // A failing getter still clears its output, which was TRUE before.
    EXPECT_FALSE(on);
    // The 5 reaches the driver as 1.
    EXPECT_EQ(control->SetFeature(FID_VIDEO_STABLIZATION, 5), S_OK);
    EXPECT_EQ(driver.stabilization, (Words{1, 0}));
    EXPECT_EQ(control->GetFeature(FID_VIDEO_STABLIZATION, &on), S_OK);
    EXPECT_EQ(on, TRUE);

    // The setter sends -3 as 1 in word 6, but the getter does not narrow what it reads: a 2 placed
    // there comes back as 2.
    EXPECT_EQ(control->SetMuteMode(-3), S_OK);
    EXPECT_EQ(driver.privacy, (Words{0xC6E13370, 0x11D030AC, 0xA0008CA1, 0x568911C9, 8, 2, 1, 2, 0, 0}));
    driver.privacy[6] = 2;
    EXPECT_EQ(control->GetMuteMode(&on), S_OK);
    EXPECT_EQ(on, 2);

    // Neither the repeated quality nor the refused one posts anything, so one completion is
    // expected: seven words, then zeros up to 52.
    EXPECT_EQ(control->SetJpegQuality(JPEG_NORMAL), S_OK);
    EXPECT_EQ(control->SetJpegQuality(JPEG_NORMAL), S_OK);
    EXPECT_EQ(control->SetJpegQuality(static_cast<JPEG_QUALITY_LEVEL>(-1)), E_INVALIDARG);
    Words posted = {0xEA3CC10E, 0x43981443, 0x7336BD9E, 0x19F1F9D9, 0, 2, 2};
    posted.resize(52);
    EXPECT_EQ(driver.completions, std::vector<Words>{posted});

    // A test-only call checks the type and must send the driver nothing.
    EXPECT_EQ(preview->SetOutputType(0, preview.outputType(kWide).Get(), MFT_SET_TYPE_TEST_ONLY), S_OK);
    EXPECT_TRUE(driver.streamConfig.empty());
    sim::PinHost capture = camera.open(1);
    sim::PinHost image = camera.open(2);
    // Returns the first word the driver holds after a format change. In the steps below it is 0
    // only when preview and image are both 64 by 48; without an image format, or with a preview of
    // another size, it is 1.
    const auto modeAfter = [&](sim::PinHost& pin, const sim::Format& format) {
        pin.choose(format);
        return driver.streamConfig.at(0);
    };
    EXPECT_EQ(modeAfter(capture, kWide), 1u);
    EXPECT_EQ(modeAfter(preview, kNarrow), 1u) << "no still format yet";
    EXPECT_EQ(modeAfter(image, {MFImageFormat_JPEG, 64, 48}), 0u);
    EXPECT_EQ(modeAfter(preview, kWide), 1u);
    EXPECT_EQ(modeAfter(preview, kSquare), 1u);
    EXPECT_EQ(modeAfter(preview, kNarrow), 0u);
    // Six words per pin follow the mode, ordered preview, capture, image whatever the order of
    // choosing: width, height and the four words of the NV12 GUID. The image entry carries that
    // GUID although JPEG was chosen. That makes 1 + 3 * 6 = 19 words.
    Words expected = {0};
    for (const std::uint32_t height : {48, 36, 48})
        expected.insert(expected.end(), {64, height, 0x3231564E, 0x00100000, 0xAA000080, 0x719B3800});
    EXPECT_EQ(driver.streamConfig, expected);
}

TEST(Control, OfACameraWithItsOwnIspHasNoFacesAndNoCallbacks)
{
    const Camera camera(kPins);
    // Set before the pin opens, because set-up asks the driver for it. A controller is still made
    // for this type but not started, hence the lone "made".
    camera.driver->cameraType = 1;
    const sim::PinHost preview = camera.open(0);
    ADVCI_SCENE_MODE scene{};
    EXPECT_EQ(preview.control()->GetSceneMode(&scene), E_NOTIMPL);
    EXPECT_EQ(script.owner->SetRedEyeCorrection(1), E_FAIL);
    script.owner->forwardFaceRequest({.flags = 1});
    EXPECT_EQ(script.events, Events{"made"});
    EXPECT_EQ(camera.driver->hostKind, Words{0});
}

TEST(Control, LivesInsideTheKsProxyWithoutKeepingItAlive)
{
    const Camera camera(kPins);
    auto factory = qv::plugin::makeComObject<qv::plugin::ClassFactory>([](IUnknown* outer, ComPtr<IUnknown>& inner) {
        return qv::plugin::CKSPlugin::Create(outer, doubles::makeController, inner);
    });
    {
        const auto proxy = sim::make<sim::KsProxy>(camera.driver.Get());
        ASSERT_EQ(proxy->aggregate(factory.Get()), S_OK);
        // The inner object must not count a reference on its outer object, or the two would keep
        // each other alive.
        EXPECT_EQ(proxy->references(), 1u);
        EXPECT_EQ(camera.driver->hostKind, Words{1});

        const auto exposure = sim::query<IUnknown>(proxy->identity(), qv::plugin::IID_IAdvCIAEControl);
        const auto control = sim::query<IAdvCIExtControl>(exposure.Get());
        // Each interface handed out counts on the proxy, 1 + 2 = 3, and asking either for IUnknown
        // must lead back to the proxy, as COM identity requires.
        EXPECT_EQ(proxy->references(), 3u);
        EXPECT_EQ(sim::query<IUnknown>(control.Get()).Get(), proxy->identity());
        ComPtr<IMFTransform> other;
        EXPECT_EQ(control.As(&other), E_NOINTERFACE);

        ADVCI_COLOR_EFFECT effect{};
        EXPECT_EQ(control->SetColorFX(COLORFX_Mono), S_OK);
        EXPECT_EQ(control->GetColorFX(&effect), S_OK);
        EXPECT_EQ(effect, COLORFX_Mono);
        EXPECT_EQ(control->SetJpegQuality(JPEG_FINE), E_NOTIMPL);
    }
    // The interface pointers are declared after the proxy and so are released before it; the
    // proxy's end then takes the control with it.
    EXPECT_EQ(script.events, (Events{"made", "started 5 0", "stopped", "deleted"}));
    factory.Reset();
    EXPECT_EQ(ModuleLock::count(), 0);
}

} // namespace
} // namespace doubles
