// Turns a failed check into a qv::Error, which the exported function turns back into a status.
#pragma once

#include "common/status.h"

namespace qv::ipf {

inline void require(bool condition, qv_status otherwise = QV_ERR_ARGUMENT)
{
    if (!condition)
        throw Error(otherwise);
}

inline void requireOk(qv_status status)
{
    require(status == QV_OK, status);
}

} // namespace qv::ipf
