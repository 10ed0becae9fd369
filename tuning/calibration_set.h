// What every 3A algorithm reads its tuning and its module's calibration from. Built once, then read-only.
#pragma once

#include "tuning/characterisation.h"
#include "tuning/focus_calibration.h"
#include "tuning/makernote.h"
#include "tuning/tuning_records.h"

namespace qv::tuning {

/// Owns all that it holds. Shading, locus and flash points are already corrected for this module by its NVM.
struct CalibrationSet {
    Characterisation cmc;
    TuningRecords records;
    std::optional<FocusCalibration> focus; ///< empty only when there was no AIQB blob at all
};

/// Without an AIQB blob the set is empty, whatever else is given. `nvm` and `sections` may be null.
CalibrationSet buildCalibrationSet(Bytes aiqb, const qv_nvm_content* nvm, const qv_cmc_sections* sections,
                                   const Makernote& makernote);

} // namespace qv::tuning
