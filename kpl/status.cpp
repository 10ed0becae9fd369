/*
 * Maps a status to a fixed text that starts with the enumerator's name. The texts are string
 * literals, so they stay valid while the module is loaded and the caller must not free them.
 */
#include "kpl/status.h"

namespace qv {

const char* kplStatusText(KplResultCode status)
{
    // There is no default label, so a compiler that checks switches over enums can point out a new
    // enumerator without a text.
    switch (status) {
    case kplStsSizeMatchMatrixErr:
        return "kplStsSizeMatchMatrixErr: The sizes of the operands do not fit together.";
    case kplStsSingularErr:
        return "kplStsSingularErr: The matrix is singular.";
    case kplStsStrideMatrixErr:
        return "kplStsStrideMatrixErr: A stride is not a positive multiple of the element size.";
    case kplStsHistoNofLevelsErr:
        return "kplStsHistoNofLevelsErr: Number of levels for histogram is less than 2.";
    case kplStsCoeffErr:
        return "kplStsCoeffErr: Incorrect values for transformation coefficients.";
    case kplStsThresholdErr:
        return "kplStsThresholdErr: Invalid threshold bounds.";
    case kplStsStepErr:
        return "kplStsStepErr: Step value is not valid.";
    case kplStsDivByZeroErr:
        return "kplStsDivByZeroErr: An attempt to divide by zero.";
    case kplStsNullPtrErr:
        return "kplStsNullPtrErr: Null pointer error.";
    case kplStsSizeErr:
        return "kplStsSizeErr: Incorrect value for data size.";
    case kplStsNoErr:
        return "kplStsNoErr: No errors.";
    case kplStsSqrtNegArg:
        return "kplStsSqrtNegArg: Negative value(s) for the argument in the function Sqrt.";
    // The warning, 6, not to be confused with the error kplStsDivByZeroErr, -10, above.
    case kplStsDivByZero:
        return "kplStsDivByZero: Zero value(s) for the divisor in the function Div.";
    case kplStsNotSupportedCpu:
        return "kplStsNotSupportedCpu: The CPU is not supported.";
    case kplStsUnknownCacheSize:
        return "kplStsUnknownCacheSize: The CPU is supported, but the size of the cache is unknown.";
    }
    // Reached by a number that is no enumerator, such as -1, so the result is never null.
    return "Unknown status.";
}

} // namespace qv
