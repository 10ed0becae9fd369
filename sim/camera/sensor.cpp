/*
 * Converts between exposure times, gains and register codes, and moves written registers through a
 * queue of frames. The registers keep what was written, even out of range; the getters limit it
 * when they read.
 */
#include "sim/camera/sensor.h"

#include <algorithm>
#include <cmath>

namespace sim {
namespace {

constexpr int kMaxLines = 0xFFFF;

int integrationLines(const SensorRegisters& registers)
{
    // Leaves room for the margin, so the frame length that frameUs() derives from the integration
    // never passes kMaxLines.
    return std::clamp(registers.coarseLines, module::kMinCoarseLines, kMaxLines - module::kCoarseMarginLines);
}

} // namespace

SensorRegisters SensorRegisters::forExposure(double exposureUs, double analogGain)
{
    constexpr auto kLaw = module::kAnalogGainLaw;
    // Solves gain = (a * code + b) / (c * code + d) for the code.
    const double code = (kLaw.d * analogGain - kLaw.b) / (kLaw.a - kLaw.c * analogGain);
    return {.coarseLines = static_cast<int>(std::lround(exposureUs / module::kLineTimeUs)),
            .analogCode = static_cast<int>(std::lround(code))};
}

double SensorRegisters::exposureUs() const
{
    return integrationLines(*this) * module::kLineTimeUs;
}

double SensorRegisters::frameUs() const
{
    const int shortest = std::max(module::kFrameLengthLines, integrationLines(*this) + module::kCoarseMarginLines);
    return std::clamp(frameLengthLines, shortest, kMaxLines) * module::kLineTimeUs;
}

double SensorRegisters::analogGain() const
{
    return module::analogGain(std::clamp(analogCode, module::kMinAnalogCode, module::kMaxAnalogCode));
}

double SensorRegisters::digitalGain() const
{
    return module::digitalGain(std::clamp(digitalCode, module::kMinDigitalCode, module::kMaxDigitalCode));
}

SensorRegisters Sensor::startFrame()
{
    const SensorRegisters current = pipeline_.front();
    // The last slot keeps its value, so registers written once hold until the next write().
    std::copy(pipeline_.begin() + 1, pipeline_.end(), pipeline_.begin());
    return current;
}

} // namespace sim
