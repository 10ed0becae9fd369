// The stabiliser's set-up, from the driver's description of a video stream.
#pragma once

#include "plugin/driver/portable/payloads.h"

#include <qv/dvs.h>

#include <optional>

namespace qv::plugin {

/// Without `stabilise`, the set-up is for digital zoom alone. Nothing for sizes that no ISP has.
std::optional<qv_dvs2_setup> dvsSetupOf(const ADVCI_STATISTICS_INFO& info, bool stabilise);

/// Nothing for a grid that no ISP has, or one that does not fit its own storage.
std::optional<qv_dvs2_grid_desc> dvsGridOf(const ADVCI_STATISTICS_INFO& info);

} // namespace qv::plugin
