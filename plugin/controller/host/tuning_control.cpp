#include "plugin/controller/host/tuning_control.h"

#include "plugin/controller/portable/nvm_repack.h"
#include "plugin/platform/files.h"
#include "plugin/platform/hresult.h"
#include "plugin/platform/trace.h"

namespace qv::plugin {
namespace {

constexpr std::uint32_t kLargestNvm = 1 << 20;

/// An empty buffer asks for the size, and any other must have exactly that size.
HRESULT handOut(Bytes blob, qv_data_ref& buffer)
{
    if (blob.empty())
        return E_FAIL;
    if (!buffer.data && buffer.size == 0) {
        buffer.size = blob.size();
        return E_OUTOFMEMORY;
    }
    if (!buffer.data || buffer.size != blob.size())
        return E_INVALIDARG;
    std::memcpy(buffer.data, blob.data(), blob.size());
    return S_OK;
}

} // namespace

// ---- Start-up ----

HRESULT TuningControl::identifyCamera()
{
    QV_RETURN_IF_FAILED(driver_.get(property::kSensorRecord, sensor_));
    sensor_.terminateNames();
    traceProgress("3A: sensor {%08lX} \"%s\", module \"%s\", \"%s\"", sensor_.identifier.Data1,
                  sensor_.sensorName.data(), sensor_.moduleName.data(), sensor_.description.data());

    store_ = CpfStore::LoadCpf(sensor_);
    if (!store_)
        return E_FAIL;
    store_->SendCpfConfigList(driver_);
    store_->SendCpfConfig(driver_);
    ReadNvm();
    return S_OK;
}

// The record is the image's size, then the image. A probe with room for one byte learns the size.
void TuningControl::ReadNvm()
{
    std::array<std::uint32_t, 2> probe{1, 0};
    const bool hasImage = driver_.getBytes(property::kNvm, DriverChannel::bufferOf(probe)) == kDriverHasMoreData;
    const std::uint32_t size = probe[0];
    if (!hasImage || size > kLargestNvm)
        return traceFailure("3A: running without the module's calibration");

    std::vector<std::uint8_t> record(sizeof size + size);
    std::memcpy(record.data(), &size, sizeof size);
    if (FAILED(driver_.getBytes(property::kNvm, record)))
        return;
    ByteReader reader(record);
    nvm_ = reader.readVector<std::uint8_t>(reader.u32());
    if (sensor().hasNvmSlots)
        nvm_ = RepackNvm(nvm_).value_or(nvm_);
    traceProgress("3A: %zu bytes of module calibration", nvm_.size());
}

HRESULT TuningControl::startEngines()
{
    auto engines = Engines::EngineInit(store_->aiqTuning(), nvm_);
    if (!engines)
        return E_FAIL;
    shared_.engines = std::move(engines);
    onEnginesStarted_();
    return S_OK;
}

HRESULT TuningControl::ReadSensorMode()
{
    if (retuned_) {
        qv_aiq_sensor_crop& crop = shared_.sensor.crop;
        crop = cropOverride_;
        if (shared_.stream.mode() == StreamMode::Preview) {
            crop.width /= 2;
            crop.height /= 2;
        }
        return S_OK;
    }

    ADVCI_SENSOR_MODE mode{};
    QV_RETURN_IF_FAILED(driver_.get(property::kSensorMode, mode));
    const auto readout = decodeSensorMode(mode);
    if (!readout) {
        traceFailure("3A: the driver's sensor mode is impossible");
        return kBadDriverData;
    }
    shared_.sensor = *readout;
    return S_OK;
}

// ---- Re-tuning ----

STDMETHODIMP TuningControl::Retune(BSTR nvmPath, const ADVCI_SENSOR_RECORD* sensor)
{
    if (!sensor)
        return E_POINTER;
    const ScopedLock lock(lock_);
    retuned_ = true;
    const HRESULT result = comGuarded([&] { return reload(nvmPath, *sensor); });
    controls_.exposure.setEnabled(false);
    controls_.focus.setEnabled(false);
    return result;
}

// The tool chooses the module; the sensor is the camera's own.
HRESULT TuningControl::reload(BSTR nvmPath, ADVCI_SENSOR_RECORD sensor)
{
    sensor.sensorName = sensor_.sensorName;
    sensor.terminateNames();
    auto store = CpfStore::LoadCpf(sensor);
    if (!store)
        return E_FAIL;
    store_ = std::move(store);
    store_->SendCpfConfig(driver_);
    if (nvmPath)
        LoadNvmFile(nvmPath);
    return startEngines();
}

void TuningControl::LoadNvmFile(const wchar_t* path)
{
    const UniqueHandle file = openForReading(path);
    const HRESULT result = file ? readWholeFile(file.get(), nvm_) : lastErrorResult();
    if (FAILED(result))
        traceFailure("3A: the NVM file cannot be read, so the calibration stays: 0x%08lX", result);
}

STDMETHODIMP TuningControl::SetExposureOverride(const ADVCI_EXPOSURE_OVERRIDE* exposure)
{
    if (!exposure)
        return E_POINTER;
    const ScopedLock lock(lock_);
    controls_.exposure.overrideExposure(*exposure);
    return S_OK;
}

STDMETHODIMP TuningControl::SetSensorModeOverride(const qv_aiq_sensor_crop* crop)
{
    if (!crop)
        return E_FAIL;
    const ScopedLock lock(lock_);
    cropOverride_ = *crop;
    return S_OK;
}

// ---- Switches ----

bool* TuningControl::switchOf(const GUID* key)
{
    const std::pair<const GUID&, bool&> switches[] = {
        {tuning_key::kDumpMakernote, dumps_.dumpsMakernote},
        {tuning_key::kDumpRaw, dumps_.dumpsRaw},
        {tuning_key::kLongFocus, controls_.focus.longRuns},
        {tuning_key::kReserved, reservedSwitch_},
        {tuning_key::kParameterAdaptor, controls_.picture.adaptsParameters},
        {tuning_key::kToneEnhancement, controls_.picture.enhancesTone},
    };
    for (const auto& [name, value] : switches) {
        if (key && *key == name)
            return &value;
    }
    return nullptr;
}

STDMETHODIMP TuningControl::GetTuningSwitch(const GUID* key, std::uint32_t* on)
{
    const bool* value = switchOf(key);
    return on && !value ? E_INVALIDARG : answer(on, [&] { return *value; });
}

STDMETHODIMP TuningControl::SetTuningSwitch(const GUID* key, BOOL on)
{
    bool* value = switchOf(key);
    if (!value)
        return E_INVALIDARG;
    const ScopedLock lock(lock_);
    *value = on != FALSE;
    return value == &reservedSwitch_ ? E_NOTIMPL : S_OK;
}

// ---- What the camera has done ----

STDMETHODIMP TuningControl::GetSensorInfo(ADVCI_SENSOR_RECORD* sensor)
{
    return answer(sensor, [&] { return sensor_; });
}

STDMETHODIMP TuningControl::GetSensorExposure(qv_aiq_sensor_exposure* exposure)
{
    return answer(exposure, [&] { return *controls_.exposure.results().newest().sensor_exposure; });
}

STDMETHODIMP TuningControl::GetMakernote(qv_data_ref* buffer)
{
    if (!buffer)
        return E_POINTER;
    const ScopedLock lock(lock_);
    return handOut(shared_.engines->makernote(), *buffer);
}

STDMETHODIMP TuningControl::GetRawMakernote(qv_data_ref* buffer, std::uint32_t width, std::uint32_t height)
{
    if (!buffer || width == 0 || height == 0)
        return E_POINTER;
    const ScopedLock lock(lock_);
    return handOut(shared_.engines->rawMakernote(width, height), *buffer);
}

STDMETHODIMP TuningControl::GetDumpPath(const GUID* key, BSTR* path)
{
    if (!path)
        return E_POINTER;
    *path = nullptr;
    if (!key || (*key != tuning_key::kRawDumpPath && *key != tuning_key::kMakernoteDumpPath))
        return E_INVALIDARG;

    const ScopedLock lock(lock_);
    const std::wstring& name = *key == tuning_key::kRawDumpPath ? dumps_.rawPath() : dumps_.makernotePath();
    if (name.empty())
        return E_FAIL;
    *path = SysAllocString(name.c_str());
    return *path ? S_OK : E_OUTOFMEMORY;
}

void TuningControl::DumpCapture(std::int64_t sampleTime, std::uint32_t stillCount)
{
    dumps_.DumpCapture(driver_, *shared_.engines, sensor_.sensorName.data(), sampleTime, stillCount);
}

} // namespace qv::plugin
