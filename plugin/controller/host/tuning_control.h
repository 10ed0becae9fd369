// The camera's identity, tuning file and NVM, the libraries that start from them, and the tuning tools' interface.
#pragma once

#include "plugin/controller/cpf_store.h"
#include "plugin/controller/host/capture_dumps.h"
#include "plugin/controller/host/frame_loop.h"
#include "plugin/controller/sensors.h"

namespace qv::plugin {

class TuningControl final : public Facet<IAdvCITuningControl> {
public:
    /// `onEnginesStarted` runs under the 3A lock, each time that the libraries are new.
    TuningControl(SharedState& shared, Controls& controls, std::function<void()> onEnginesStarted)
        : Facet(shared), shared_(shared), controls_(controls), onEnginesStarted_(std::move(onEnginesStarted))
    {
    }

    STDMETHODIMP GetTuningSwitch(const GUID* key, std::uint32_t* on) override;
    STDMETHODIMP SetTuningSwitch(const GUID* key, BOOL on) override;
    STDMETHODIMP GetSensorInfo(ADVCI_SENSOR_RECORD* sensor) override;
    STDMETHODIMP Retune(BSTR nvmPath, const ADVCI_SENSOR_RECORD* sensor) override;
    STDMETHODIMP GetDumpPath(const GUID* key, BSTR* path) override;
    STDMETHODIMP GetMakernote(qv_data_ref* buffer) override;
    STDMETHODIMP SetExposureOverride(const ADVCI_EXPOSURE_OVERRIDE* exposure) override;
    STDMETHODIMP GetSensorExposure(qv_aiq_sensor_exposure* exposure) override;
    STDMETHODIMP SetSensorModeOverride(const qv_aiq_sensor_crop* crop) override;
    STDMETHODIMP GetRawMakernote(qv_data_ref* buffer, std::uint32_t width, std::uint32_t height) override;

    // The rest is called under the 3A lock.

    /// Reads the sensor's record and NVM, loads its tuning file and gives the driver its share of that.
    HRESULT identifyCamera();
    /// On failure the libraries that ran before stay.
    HRESULT startEngines();
    const KnownSensor& sensor() const { return lookUpSensor(sensor_.identifier); }

    /// After a re-tune the tool, not the sensor, supplies crop and exposure.
    bool isRetuned() const { return retuned_; }
    /// For a new stream. On failure the last stream's mode stays.
    HRESULT ReadSensorMode();

    void DumpCapture(std::int64_t sampleTime, std::uint32_t stillCount);

private:
    /// Null for an unknown key.
    bool* switchOf(const GUID* key);
    HRESULT reload(BSTR nvmPath, ADVCI_SENSOR_RECORD sensor);
    void ReadNvm();
    void LoadNvmFile(const wchar_t* path);

    SharedState& shared_;
    Controls& controls_;
    std::function<void()> onEnginesStarted_;

    ADVCI_SENSOR_RECORD sensor_{};
    std::unique_ptr<CpfStore> store_;
    std::vector<std::uint8_t> nvm_;

    bool retuned_ = false;
    qv_aiq_sensor_crop cropOverride_{};
    bool reservedSwitch_ = false;
    CaptureDumps dumps_;
};

} // namespace qv::plugin
