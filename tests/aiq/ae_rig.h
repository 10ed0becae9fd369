// The closed loop with auto exposure alone.
#pragma once

#include "sim/tuning/exposure_record.h"
#include "tests/aiq/rig.h"

namespace qv::test {

/// The sample tuning with one field of AE's record changed.
inline RigSetup tunedWith(std::size_t offset, std::uint16_t value)
{
    RigSetup setup;
    setup.tuning.set(sim::exposureRecord().setU16(offset, value));
    return setup;
}

class AeRig : public Rig {
public:
    /// White balance is taken to be right, so that a grey surface meters as its green does.
    explicit AeRig(sim::Scene scene = sim::Scene(), RigSetup setup = {}) : Rig(std::move(scene), std::move(setup))
    {
        const sim::WhitePoint white = sim::whitePoint(camera.light.kelvin);
        const auto red = static_cast<float>(white.redPerGreen);
        const auto blue = static_cast<float>(white.bluePerGreen);
        awb = qv_aiq_awb_output{red, blue, red, blue, static_cast<std::uint32_t>(camera.light.kelvin), 0};
    }

    const qv_aiq_ae_output* result = nullptr; ///< of the last frame
    const sim::Statistics* statistics = nullptr;

    const qv_aiq_ae_output& run(int frames = 1)
    {
        if (!result)
            result = &runAe();
        for (int i = 0; i < frames; ++i) {
            statistics = &expose();
            result = &runAe();
        }
        return *result;
    }

    /// The mean green of the last frame.
    double level(const sim::Area& area = {}) const { return statistics->mean(sim::module::kGreenRed, area); }

    /// What the sensor did in the last frame.
    const sim::SensorRegisters& exposed() const { return camera.frame().registers; }
};

} // namespace qv::test
