/*
 * Turns a status into a fixed string literal, so that what() allocates nothing and its text
 * outlives the exception itself.
 */
#include "common/status.h"

namespace qv {

const char* Error::what() const noexcept
{
    switch (status_) {
    case QV_ERR_NO_MEMORY:
        return "out of memory or room";
    case QV_ERR_DATA:
        return "bad or missing data";
    case QV_ERR_NOT_READY:
        return "not ready";
    case QV_ERR_ARGUMENT:
        return "bad or missing argument";
    default:
        return "failure";
    }
}

} // namespace qv
