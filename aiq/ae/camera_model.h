// What AE knows of the camera module, and the last step of planning: from physical units to register codes.
//
// The registers are rounded from the coarsest to the finest (analog gain, time, digital gain), and each makes up for
// the error of the one before, unless it is set by hand.
#pragma once

#include "aiq/ae/exposure_program.h"
#include "aiq/ae/gain_codes.h"
#include "aiq/ae/sensor_clock.h"
#include "tuning/characterisation.h"

#include <qv/aiq.h>

#include <cstdint>
#include <optional>

namespace qv::aiq::ae {

struct ManualExposure {
    std::optional<std::int32_t> timeUs;
    std::optional<float> gain;
};

class CameraModel {
public:
    explicit CameraModel(const tuning::Characterisation& cmc);

    int baseIso() const { return baseIso_; }

    /// The widest aperture of the lens, which is the one that AE uses.
    std::optional<float> fNumber() const { return fNumber_; }

    ManualExposure manualExposureOf(const qv_aiq_ae_settings& settings) const;
    std::int32_t totalOf(const qv_aiq_exposure& exposure) const;
    std::int32_t isoOf(const qv_aiq_exposure& exposure) const;

    /// Rounds `exposure` to what the sensor can do, and returns the codes for it. `goal` is the total exposure that AE
    /// is heading for: an analog gain that has to be rounded anyway is rounded towards it.
    qv_aiq_sensor_exposure toSensorUnits(qv_aiq_exposure& exposure, const SensorClock& clock,
                                         const ExposureProgram& program, const ManualExposure& manual,
                                         std::int32_t goal) const;

private:
    CodedGain chooseAnalogGain(const qv_aiq_exposure& exposure, std::optional<std::int32_t> goal) const;

    std::optional<tuning::AnalogGainModel> analogGain_;
    tuning::DigitalGainModel digitalGain_;
    int baseIso_;
    std::optional<float> fNumber_;
};

} // namespace qv::aiq::ae
