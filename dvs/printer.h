// Messages to the caller's print hook.
#pragma once

#include "common/status.h"

#include <qv/dvs.h>

namespace qv::dvs {

class Printer {
public:
    explicit Printer(qv_print_hook hook) : hook_(hook) {}

    [[gnu::format(printf, 2, 3)]] void operator()(const char* format, ...) const
    {
        if (!hook_)
            return;
        va_list arguments;
        va_start(arguments, format);
        hook_(format, arguments);
        va_end(arguments);
    }

    /// Throws, saying why, unless `condition` holds.
    void require(bool condition, const char* complaint) const
    {
        if (condition)
            return;
        (*this)("qv_dvs:%s\n", complaint);
        throw Error(QV_ERR_ARGUMENT);
    }

private:
    qv_print_hook hook_;
};

} // namespace qv::dvs
