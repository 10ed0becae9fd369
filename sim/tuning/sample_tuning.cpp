#include "sim/tuning/sample_tuning.h"

namespace sim {

Tuning sampleTuning()
{
    Tuning tuning;

    // The algorithms' own records, each from a file of its own.
    return tuning;
}

} // namespace sim
