// The handle: what lasts from stream to stream, and the stream that is configured.
#pragma once

#include "dvs/logs.h"

struct qv_dvs2_context {
    qv::dvs::Printer print;
    qv::dvs::Tuning tuning;
    qv::dvs::LensDistortion lens;
    qv::dvs::Logs logs;
    std::uint32_t framesDone = 0;
    std::optional<qv::dvs::Stream> stream;
};
