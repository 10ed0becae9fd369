// Converts between gains and the codes of a sensor's gain registers, by the models in its characterisation.
//
// A code is found by rounding down. A code that a model does not know, or gives no usable gain for, counts as gain 1.
#pragma once

#include "tuning/characterisation.h"

#include <cstdint>

namespace qv::aiq::ae {

struct CodedGain {
    std::uint32_t code = 0;
    float gain = 1;
};

enum class Step { Down, Up };

CodedGain quantise(const tuning::AnalogGainModel& model, float gain);
CodedGain quantise(const tuning::DigitalGainModel& model, float gain);

/// The next code in a direction; the same one at the end of the range.
CodedGain neighbour(const tuning::AnalogGainModel& model, std::uint32_t code, Step step);

} // namespace qv::aiq::ae
