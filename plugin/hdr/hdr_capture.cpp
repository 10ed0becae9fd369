#include "plugin/hdr/hdr_capture.h"

#include "plugin/hdr/portable/resolutions.h"
#include "plugin/platform/dump_file.h"
#include "plugin/platform/hresult.h"
#include "plugin/platform/media_type.h"
#include "plugin/platform/registry.h"
#include "plugin/platform/trace.h"

#include <algorithm>
#include <cwchar>
#include <utility>

namespace qv::plugin {
namespace {

constexpr std::size_t kMiddleExposure = 1;
constexpr int kResultDumpIndex = 10;

struct InputRegistration {
    std::uint32_t frameSize;
    std::int32_t width;
    std::int32_t height;
    std::uint32_t stride;
    std::array<BufferHandle*, 3> inputs;
};
QV_PIN_SIZE_32(InputRegistration, 28);

struct ResultReport {
    std::uint32_t count = 1;
    std::uint32_t mustCopy; ///< the picture is not, or not only, in the driver's own output buffer
    void* buffer;
};
QV_PIN_SIZE_32(ResultReport, 12);

} // namespace

void CAdvCIHDR::readResolutions(const char* valueName)
{
    const ScopedLock lock(lock_);
    if (valueName)
        resolutions_ = parseResolutions(readCameraString(valueName).value_or(""));
    for (const ADVCI_SIZE& size : resolutions_)
        traceProgress("HDR: the registry lists %ux%u", size.width, size.height);
}

void CAdvCIHDR::applySettings(const ADVCI_HDR_SETTINGS& settings)
{
    const ScopedLock lock(lock_);
    settings_ = settings;
}

bool CAdvCIHDR::isOn()
{
    const ScopedLock lock(lock_);
    return (settings_.flags & settings_.kOn) != 0;
}

HRESULT CAdvCIHDR::SetStillMediaType(const GUID& category, IMFMediaType* type)
{
    if (!type)
        return E_POINTER;
    if (category != PINNAME_IMAGE)
        return S_FALSE;

    // Whatever happens, the old format no longer describes the pin.
    const ScopedLock lock(lock_);
    format_.reset();
    LONG pinStride = 0;
    FrameSize size;
    QV_RETURN_IF_FAILED(GetDefaultStride(type, &pinStride));
    QV_RETURN_IF_FAILED(getFrameSize(type, size));

    // The pipe works on 4:2:0 frames whose rows follow each other without a gap, whatever the pin's rows are like.
    const bool yuy2 = ClassifyMediaType(type) == StreamFormat::Yuy2;
    const std::uint64_t lumaBytes = std::uint64_t{size.width} * size.height;
    if (pinStride <= 0 || static_cast<std::uint32_t>(pinStride) < size.width || lumaBytes == 0 ||
        lumaBytes > INT32_MAX / 3 * 2)
        return MF_E_INVALIDMEDIATYPE;

    format_ = StillFormat{.frame = {.size = static_cast<std::uint32_t>(lumaBytes * 3 / 2),
                                    .width = static_cast<std::int32_t>(size.width),
                                    .height = static_cast<std::int32_t>(size.height),
                                    .layout = yuy2 ? QV_FRAME_I420 : QV_FRAME_NV12,
                                    .stride = static_cast<std::int32_t>(size.width)},
                          .pinStride = static_cast<std::uint32_t>(pinStride)};
    return S_OK;
}

bool CAdvCIHDR::Arm()
{
    const ScopedLock lock(lock_);
    return isOn() && !std::exchange(armed_, true);
}

void CAdvCIHDR::Disarm()
{
    const ScopedLock lock(lock_);
    if (std::exchange(armed_, false))
        FreeBuffers();
}

bool CAdvCIHDR::PrepareBuffers()
{
    const ScopedLock lock(lock_);
    FreeBuffers();
    if (!format_) {
        traceFailure("HDR: the image pin has no usable format");
        return false;
    }

    Buffers buffers{*format_};
    for (CAdvCIISP::Buffer& input : buffers.inputs) {
        input = pipe_.memory().allocate(format_->frame.size);
        if (!input)
            return false;
    }
    if (format_->isYuy2())
        buffers.output = pipe_.memory().allocate(format_->frame.size);
    buffers_ = std::move(buffers);
    return true;
}

void CAdvCIHDR::SendBuffers()
{
    const ScopedLock lock(lock_);
    std::uint32_t wanted = 1;
    driver_.call(method::kHdrWantsInputs, wanted);
    if (!wanted || !buffers_)
        return;

    const auto& [format, inputs, output] = *buffers_;
    driver_.call(method::kHdrRegisterInputs, InputRegistration{format.frame.size,
                                                               format.frame.width,
                                                               format.frame.height,
                                                               format.pinStride,
                                                               {inputs[0].get(), inputs[1].get(), inputs[2].get()}});
}

void CAdvCIHDR::FreeBuffers()
{
    const ScopedLock lock(lock_);
    buffers_.reset();
}

qv_ipf_device_frame CAdvCIHDR::Buffers::frameIn(BufferHandle& buffer) const
{
    qv_ipf_device_frame frame{buffer.userAddress, buffer.deviceAddress, format.frame.size, &buffer, format.frame};
    frame.frame.data = buffer.userAddress;
    return frame;
}

void CAdvCIHDR::Capture()
{
    const ScopedLock lock(lock_);
    if (!isOn() || !buffers_)
        return traceFailure("HDR: a trigger without prepared buffers is ignored");
    const StillFormat& format = buffers_->format;

    BufferHandle driversOutput;
    const bool hasDriversOutput =
        SUCCEEDED(driver_.call(method::kHdrObtainOutput, driversOutput)) && driversOutput.holds(format.frame.size);
    BufferHandle* output = format.isYuy2() ? buffers_->output.get() : hasDriversOutput ? &driversOutput : nullptr;

    CAdvCICP::Exposures exposures;
    for (std::size_t i = 0; i < exposures.size(); ++i) {
        exposures[i] = buffers_->frameIn(*buffers_->inputs[i]);
        dump(exposures[i], static_cast<int>(i));
    }
    const bool merged = output && pipe_.RunHdrPipe(exposures, buffers_->frameIn(*output));
    const qv_ipf_device_frame result = merged ? buffers_->frameIn(*output) : exposures[kMiddleExposure];
    dump(result, kResultDumpIndex);

    driver_.call(method::kHdrReportResult,
                 ResultReport{.mustCopy = !merged || dumps() || format.isYuy2(), .buffer = result.handle});
    FreeBuffers();
    driver_.call(method::kHdrEndCapture, std::uint32_t{1});
}

void CAdvCIHDR::dump(const qv_ipf_device_frame& frame, int index) const
{
    constexpr std::array kFolders{L"C:\\Zarvel", L"C:\\Zarvel\\Dump", L"C:\\Zarvel\\Dump\\MFT0"};
    if (!dumps())
        return;
    for (const wchar_t* folder : kFolders)
        CreateDirectoryW(folder, nullptr);

    wchar_t path[MAX_PATH];
    std::swprintf(path, std::size(path), L"%ls\\HDR_%dx%d_%04d_%d.nv12", kFolders.back(), frame.frame.width,
                  frame.frame.height, 0, index);
    WriteHdrDumpFile(path, frame.user_address, frame.frame.size);
}

} // namespace qv::plugin
