// Fits the white-point references to one module. Its NVM says what it saw under a few factory lights; the ratio to
// what the golden module saw under the same lights, interpolated over temperature, scales the locus and the flash
// points.
#pragma once

#include "tuning/makernote.h"
#include "tuning/tuning_records.h"

#include <qv/nvm.h>

namespace qv::tuning {

/// Changes nothing when the tuning does not ask for it, an input is missing or no light matches.
void correctWhiteBalance(Characterisation& cmc, WhiteBalanceRecord& record, const qv_nvm_content& nvm,
                         const Makernote& makernote);

} // namespace qv::tuning
