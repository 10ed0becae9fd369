/*
 * Stands in for what surrounds the transform: a driver that answers from plain fields, a
 * controller, a face library and a red-eye pipe. They take their answers from one global script
 * and write there what they were asked, so a test sets the script, runs the transform and reads
 * the script back. Making a Camera resets that script, so a test's answers have to be set after
 * it. The rest builds synthetic frames and measures how far a JPEG or a thumbnail is from the
 * frame it came from.
 */
#include "tests/plugin/doubles/doubles.h"

#include "plugin/com/plugin.h"
#include "sim/support/picture.h"

#include <qv/ipf.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace doubles {

Script script;

namespace {

using qv::plugin::ExifItemsPtr;

Words wordsOf(const void* data, ULONG size)
{
    Words words(size / 4);
    std::memcpy(words.data(), data, size);
    return words;
}

// Lives by its unique_ptr and not by reference counts: the IUnknown calls go to the identity it
// was made with, so a reference taken through it holds that object. Its making and deletion are
// noted among the events, where their order against the face session's can be checked.
class Controller final : public qv::plugin::CameraController, public IUnknown {
public:
    explicit Controller(IUnknown& identity) : identity_(identity) { script.events.push_back("made"); }
    ~Controller() override { script.events.push_back("deleted"); }

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override { return identity_.QueryInterface(iid, object); }
    STDMETHODIMP_(ULONG) AddRef() override { return identity_.AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return identity_.Release(); }
    // The pointer is handed out without an AddRef, and null stands for an interface it does not
    // have.
    IUnknown* findInterface(REFIID iid) override { return iid == qv::plugin::IID_IAdvCIAEControl ? this : nullptr; }

    HRESULT Init() override { return script.initResult; }
    void StopCallbacks() override { script.events.push_back("stopped"); }
    HRESULT StartCallbacks(DWORD workQueue, LONG priority) override
    {
        // The queue is written as a signed number, so that 0xFFFFFFFF reads "started -1 0" at
        // priority 0.
        script.events.push_back("started " + std::to_string(static_cast<LONG>(workQueue)) + " " +
                                std::to_string(priority));
        return script.startResult;
    }

    HRESULT GetSceneMode(std::uint32_t& scene) override { return scene = scene_, S_OK; }
    // A scene above 10 is refused and leaves the stored one as it was.
    HRESULT SetSceneMode(std::uint32_t scene) override { return scene > 10 ? E_INVALIDARG : (scene_ = scene, S_OK); }
    HRESULT GetColorEffect(std::uint32_t& effect) override { return effect = effect_, S_OK; }
    HRESULT SelectColorEffect(std::uint32_t effect) override { return effect_ = effect, S_OK; }

    void SetStillMediaType(const GUID&, IMFMediaType*) override {}
    void onVideoFrame() override { ++script.videoFrames; }
    void SetFaces(const qv_face_list& faces) override { script.steeringFaces = faces.count; }
    bool IsStreamActive() override { return script.streamActive; }
    void DumpCapture(std::int64_t, std::uint32_t stillCount) override { script.dumpNumbers.push_back(stillCount); }
    bool IsNotDefaultSensor() override { return script.notDefaultSensor; }
    std::int64_t GetStillExposureInfo() override { return script.flashTime; }
    FrameBytes PrepareRawMakernote(std::uint32_t, std::uint32_t) override { return script.makernote; }

    ExifItemsPtr CreateExifItems() override
    {
        ExifItemsPtr items = qv::plugin::makeExifItems();
        // One rational is two 32-bit numbers, here 1/100 s, and is added with a count of 1. The
        // maker note's count is its length in bytes.
        const std::uint32_t exposureTime[] = {1, 100};
        const std::uint16_t iso = 200;
        items->AddItem(0x829A, exposureTime, 1);
        items->AddItem(0x8827, &iso, 1);
        items->AddItem(0x927C, script.makernote.data(), script.makernote.size());
        return items;
    }

private:
    IUnknown& identity_;
    std::uint32_t scene_ = 0;
    std::uint32_t effect_ = 0;
};

bool isPacked(const sim::Format& format)
{
    return format.subtype == MFVideoFormat_YUY2;
}

/// Where a pixel's luma (channel 0), U (1) or V (2) lies in a frame.
int indexOf(const sim::Format& format, bool packed, int x, int y, int channel)
{
    // A pair of pixels shares four bytes: Y, U, Y, V. At width 4, pixel (3, 1) has its row start
    // at 8, its luma at 8 + 6 = 14, its U at 8 + 4 + 1 = 13 and its V at 15.
    if (packed)
        return 2 * y * format.width + (channel == 0 ? 2 * x : 2 * (x & ~1) + 2 * channel - 1);
    // Chroma follows the luma plane, one interleaved pair for 2 x 2 pixels. In a 4 x 4 frame,
    // pixel (3, 2) has its luma at 11, its U at (4 + 1) x 4 + 2 = 22 and its V at 23.
    return channel == 0 ? y * format.width + x : (format.height + y / 2) * format.width + (x & ~1) + channel - 1;
}

} // namespace

STDMETHODIMP Driver::KsProperty(PKSPROPERTY head, ULONG, void* data, ULONG size, ULONG* returned)
{
    // These two are built anew for each call from the public fields, so a value set by the caller
    // is not kept. The other four entries refer to members, where a test can preset a value or
    // read what was sent.
    Words cameraConfig = {0, cameraType, 0, 0, 0, 0};
    Words downscale = {downscaleCode};
    const struct {
        ULONG set, id;
        Words& value;
    } properties[] = {{0x7DDC061D, 11, cameraConfig}, {0xE482BC14, 0, downscale},     {0x8D696B3E, 3, hostKind},
                      {0x0ACC4AF0, 0, streamConfig},  {0x43964BD3, 0, stabilization}, {0xC6E13370, 8, privacy}};
    // A property is matched by its id and the first 32 bits of its set. A get succeeds if the
    // caller's buffer has exactly the size of the stored words; otherwise it ends in the same "not
    // found" as an unknown property. A member still empty therefore reads as unsupported.
    for (const auto& property : properties) {
        if (head->Set.Data1 != property.set || head->Id != property.id)
            continue;
        if (head->Flags == KSPROPERTY_TYPE_SET)
            property.value = wordsOf(data, size);
        else if (size == 4 * property.value.size())
            std::memcpy(data, property.value.data(), *returned = size);
        else
            break;
        return S_OK;
    }
    return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
}

STDMETHODIMP Driver::KsMethod(PKSMETHOD head, ULONG, void* data, ULONG size, ULONG*)
{
    if (head->Set.Data1 != 0x9EBC8696 || head->Id != 2 || head->Flags != 1)
        return E_NOTIMPL;
    // Kept in order of arrival, one entry for each call.
    completions.push_back(wordsOf(data, size));
    return S_OK;
}

std::unique_ptr<qv::plugin::CameraController> makeController(qv::plugin::CameraType type, qv::plugin::DriverChannel,
                                                             qv::plugin::ControlOwner& owner, IUnknown& identity)
{
    // The owner is noted before the type is judged, so a test can reach it even when no controller
    // is made. Types 0 and 1 get one, others null.
    script.owner = &owner;
    return static_cast<std::uint32_t>(type) <= 1 ? std::make_unique<Controller>(identity) : nullptr;
}

ComPtr<IMFTransform> makeTransform()
{
    ComPtr<IUnknown> inner;
    // Passing makeController here is what puts the scripted controller inside the real plugin.
    sim::check(qv::plugin::CPlugin::Create(nullptr, doubles::makeController, inner), "CPlugin::Create");
    return sim::query<IMFTransform>(inner.Get());
}

// The driver's initializer in the class runs before the source's here, because it is declared
// first; the source needs it. A second Camera wipes what the script noted for the first.
Camera::Camera(std::vector<sim::Pin> pins) : source(sim::make<sim::DeviceSource>(driver.Get(), std::move(pins)))
{
    script = {};
}

FrameBytes makePicture(const sim::Format& format, int seed)
{
    // A triangle wave from 64 down to 0 and back: with period 211, position 0 gives 64 and
    // position 105 gives 0.
    const auto wave = [](int position, int period) { return std::abs(position % period * 2 - period) * 64 / period; };
    const bool packed = isPacked(format);
    FrameBytes frame(format.rowBytes() * format.rows());
    for (int y = 0; y < format.height; ++y) {
        for (int x = 0; x < format.width; ++x) {
            // Light and dark tiles of 37 x 29 pixels; an odd seed swaps them, which tells two
            // pictures apart. With wave and grain at their highest, luma reaches 50 + 70 + 64 + 6
            // = 190, so nothing is clipped.
            const int square = (x / 37 + y / 29 + seed) % 2;
            const int grain = (x * 73 + y * 151 + x * y) % 7;
            frame[indexOf(format, packed, x, y, 0)] = 50 + 70 * square + wave(x + 2 * y, 211) + grain;
            // Chroma is written once for two columns, on every row of YUY2 but on even rows of
            // NV12. It stays within 112 to 144.
            if (x % 2 == 0 && (packed || y % 2 == 0)) {
                frame[indexOf(format, packed, x, y, 1)] = 112 + wave(x, 331) / 2;
                frame[indexOf(format, packed, x, y, 2)] = 112 + wave(x + y / 4, 523) / 2;
            }
        }
    }
    return frame;
}

FrameBytes lumaOf(const FrameBytes& frame, const sim::Format& format)
{
    // In YUY2 luma is every second byte, in NV12 the first width x height bytes. Both hold for
    // frames without row padding.
    const int step = isPacked(format) ? 2 : 1;
    FrameBytes luma(format.width * format.height);
    for (std::size_t i = 0; i < luma.size(); ++i)
        luma[i] = frame[i * step];
    return luma;
}

double lumaPsnr(const FrameBytes& jpeg, const FrameBytes& frame, const sim::Format& format)
{
    char path[MAX_PATH];
    GetTempPathA(MAX_PATH, path);
    GetTempFileNameA(path, "jpg", 0, path);
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before loadPicture opens it. It is removed ahead of the checks, so the throw leaves no file
    // behind.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), jpeg.size());
    const std::optional<sim::Picture> decoded = sim::loadPicture(path, 1);
    std::remove(path);
    if (!decoded || decoded->width != format.width || decoded->height != format.height)
        throw std::runtime_error("not a JPEG of the frame's size");

    const FrameBytes luma = lumaOf(frame, format);
    // At worst a pixel adds 65025, so 32 bits could overflow after some 33,000 pixels.
    std::int64_t squares = 0;
    for (std::size_t i = 0; i < luma.size(); ++i)
        squares += (luma[i] - decoded->pixels[i]) * (luma[i] - decoded->pixels[i]);
    // A mean squared error of 1 gives about 48.1 dB. Equal pictures divide by zero in floating
    // point and give infinity.
    return 10 * std::log10(255.0 * 255 * luma.size() / squares);
}

double thumbnailError(const sim::Thumbnail& thumbnail, const FrameBytes& frame, const sim::Format& format, int edge)
{
    const bool packed = isPacked(format);
    double largest = 0;
    // Compares one thumbnail sample with the mean of its block: edge samples across, step apart,
    // from column left, over the given rows from line y * edge. The mean is not rounded, so
    // rounding in the thumbnail alone shows as a fraction.
    const auto compare = [&](int x, int y, int channel, int left, int step, int rows) {
        int sum = 0;
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < edge; ++column)
                sum += frame[indexOf(format, packed, left + column * step, y * edge + row, channel)];
        }
        const int actual = thumbnail.pixels.at(indexOf(thumbnail.format, false, x, y, channel));
        largest = std::max(largest, std::abs(actual - static_cast<double>(sum) / (edge * rows)));
    };
    for (int y = 0; y < thumbnail.format.height; ++y) {
        for (int x = 0; x < thumbnail.format.width; ++x) {
            // YUY2 is reduced by pairs of pixels, and only its even rows give chroma.
            const int pairLeft = (x & ~1) * edge;
            // With an edge of 4, thumbnail pixel 3 averages columns 12 to 15 of an NV12 frame, but
            // columns 9, 11, 13 and 15 of a YUY2 frame.
            compare(x, y, 0, packed ? pairLeft + x % 2 : x * edge, packed ? 2 : 1, edge);
            // An even x checks U and an odd x checks V, so each chroma byte is visited once. For
            // NV12 the 2 * edge rows read every stored chroma row twice, which leaves the mean
            // unchanged.
            if (y % 2 == 0)
                compare(x, y, 1 + x % 2, pairLeft, 2, packed ? edge : 2 * edge);
        }
    }
    return largest;
}

} // namespace doubles

using doubles::script;

qv_face_session* qv_face_init(void*)
{
    script.events.push_back("faces on");
    return new qv_face_session{};
}

int32_t qv_face_uninit(qv_face_session* session)
{
    script.events.push_back("faces off");
    delete session;
    return QV_FACE_OK;
}

void qv_face_reinit(qv_face_session* session)
{
    // Forgets the faces found but keeps the session and its settings.
    session->count = 0;
}

int32_t qv_face_get_parameters(qv_face_session* session, qv_face_settings* settings)
{
    *settings = session->settings;
    return QV_FACE_OK;
}

int32_t qv_face_set_parameters(qv_face_session*, const qv_face_settings* settings)
{
    // The limit is noted, yet the call reports failure and leaves the session's settings as they
    // were.
    script.maxFaces = settings->max_faces;
    return QV_FACE_ERR_FAILED;
}

int32_t qv_face_detect(qv_face_session* session, const qv_frame_descr* frame)
{
    // Luma is gathered row by row without padding. For a layout other than NV12 the loop does not
    // run and the record stays empty.
    script.analysedLuma.clear();
    for (int y = 0; y < frame->height && frame->layout == QV_FRAME_NV12; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(frame->data) + y * frame->stride;
        script.analysedLuma.insert(script.analysedLuma.end(), row, row + frame->width);
    }
    session->count = script.faces.size();
    // The session points into the script's own list, so changing that list invalidates the records
    // until the next detection.
    session->records = script.faces.data();
    return 1;
}

// Holds a copy of the descriptor, not of the pixels: those must stay valid until execute has run.
struct qv_ipf_pipe {
    qv_frame_descr still;
};

qv_status qv_ipf_pipes_auto_redeye_create(qv_ipf_pipe** pipe, const qv_frame_descr* frame)
{
    *pipe = new qv_ipf_pipe{*frame};
    return QV_OK;
}

qv_status qv_ipf_pipes_auto_redeye_configure(qv_ipf_pipe*)
{
    return QV_OK;
}

qv_status qv_ipf_pipes_auto_redeye_execute(qv_ipf_pipe* pipe, qv_frame_descr** corrected)
{
    if (script.redEyeFails)
        return QV_ERR_GENERAL;
    const qv_frame_descr& still = pipe->still;
    // Pixels and descriptor both come from malloc and pass to the caller, who must free them;
    // destroying the pipe does not.
    auto* pixels = static_cast<std::uint8_t*>(std::memcpy(std::malloc(still.size), still.data, still.size));
    // Covers the luma rows with their padding, so 50 becomes 205, while the chroma behind them
    // keeps its values.
    for (int i = 0; i < still.stride * still.height; ++i)
        pixels[i] = ~pixels[i];
    *corrected = new (std::malloc(sizeof still)) qv_frame_descr(still);
    (*corrected)->data = pixels;
    return QV_OK;
}

qv_status qv_ipf_pipes_auto_redeye_destroy(qv_ipf_pipe* pipe)
{
    delete pipe;
    return QV_OK;
}
