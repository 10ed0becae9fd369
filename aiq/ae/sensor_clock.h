// Converts between microseconds and the lines and pixels that a sensor counts in.
#pragma once

#include <qv/aiq.h>

#include <cstdint>
#include <optional>

namespace qv::aiq::ae {

/// An integration time as the sensor takes it.
struct Integration {
    std::uint16_t coarseLines = 0;
    std::uint16_t finePixels = 0;
};

class SensorClock {
public:
    /// Empty for a null timing and for one without pixel clock, line length or readout time.
    static std::optional<SensorClock> of(const qv_aiq_sensor_timing* timing);

    Integration integrationOf(std::int32_t timeUs) const;
    std::int32_t timeOf(Integration integration) const;

    /// The longest integration that leaves the sensor its margin within a frame time; at least 1.
    std::int32_t longestTimeInFrame(std::int32_t frameTimeUs) const;

    /// The length in lines of a frame that has room for so many lines of integration.
    std::uint16_t frameLengthFor(std::uint16_t coarseLines) const;

    /// The smallest change of the integration time; at least 1.
    std::int32_t timeStepUs() const;

    /// From the first row of the image to the last; at least 1.
    std::int32_t readoutUs() const;

private:
    explicit SensorClock(const qv_aiq_sensor_timing& timing) : timing_(timing) {}

    std::int32_t timeOfPixels(std::int64_t pixels) const;
    int maxFinePixels() const;
    bool fineIsAdjustable() const { return maxFinePixels() != timing_.min_fine_integration; }

    qv_aiq_sensor_timing timing_;
};

} // namespace qv::aiq::ae
