// KPL, the vector, image and small-matrix primitives of the HDR pipe. The library is not exported.
//
// A primitive checks its pointers, then its sizes, then its steps (where it checks them), then its own values. The
// first failing check decides the status, and nothing is written. Lengths and widths count elements; steps, bytes.
#pragma once

#include <cstdint>

namespace qv {

/// Negative values are errors. Positive ones are warnings, which come with a complete result.
enum KplResultCode : std::int32_t {
    kplStsSizeMatchMatrixErr = -204,
    kplStsSingularErr = -195,
    kplStsStrideMatrixErr = -182,
    kplStsHistoNofLevelsErr = -107,
    kplStsCoeffErr = -56,
    kplStsThresholdErr = -18,
    kplStsStepErr = -14,
    kplStsDivByZeroErr = -10,
    kplStsNullPtrErr = -8,
    kplStsSizeErr = -6,
    kplStsNoErr = 0,
    kplStsSqrtNegArg = 3,
    kplStsDivByZero = 6,
    kplStsNotSupportedCpu = 36,
    kplStsUnknownCacheSize = 37,
};

const char* kplStatusText(KplResultCode status);

} // namespace qv
