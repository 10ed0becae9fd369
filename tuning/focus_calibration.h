// Which actuator positions focus at which distances. Position is linear in lens extension, so two measured anchors
// fix the line: the module's own (NVM), the golden module's (record 13), or built-in ones.
#pragma once

#include "tuning/tuning_records.h"

#include <qv/nvm.h>

namespace qv::tuning {

/// In actuator units. The positions rise toward the near end, for a reversed actuator too.
struct FocusCalibration {
    std::int32_t start = 0; ///< the lowest position to use
    std::int32_t infinity = 0;
    std::array<std::int32_t, 7> references{}; ///< far to near: at 2800, 1200, 950, 500, 300, 100 and 85 mm
    std::int32_t end = 0;                     ///< the highest position to use
    bool reversed = false;                    ///< the actuator takes its highest position minus these

    bool operator==(const FocusCalibration&) const = default;
};

/// Uses the sources that exist and that the focus record, if there is one, asks for. `nvm` may be null.
FocusCalibration calibrateFocus(const qv_nvm_content* nvm, const Characterisation& characterisation,
                                const TuningRecords& records);

} // namespace qv::tuning
