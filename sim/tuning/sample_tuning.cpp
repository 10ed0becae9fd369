#include "sim/tuning/sample_tuning.h"

#include "sim/tuning/characterisation_records.h"
#include "sim/tuning/exposure_record.h"
#include "sim/tuning/focus_record.h"
#include "sim/tuning/isp_records.h"
#include "sim/tuning/picture_records.h"
#include "sim/tuning/white_balance_record.h"

namespace sim {

Tuning sampleTuning()
{
    Tuning tuning{characterisationRecords()};

    // The algorithms' own records, each from a file of its own.
    addIspRecords(tuning);
    tuning.set(toneRecord()).set(shadingControlRecord(ShadingControl::ByTemperature));
    tuning.set(whiteBalanceRecord());
    tuning.set(exposureRecord());
    tuning.set(sampleFocusRecord());
    return tuning;
}

} // namespace sim
