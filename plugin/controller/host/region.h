// The region of interest: a rectangle to focus on, to meter on, or both. Its request is completed when both are done.
// Everything here is under the 3A lock.
#pragma once

#include "plugin/controller/host/frame_loop.h"

namespace qv::plugin {

void OnRegionRequest(SharedState& shared, Controls& controls, const ADVCI_REGION_PAYLOAD& request);

/// A region lasts for one still. The driver is told that it is gone.
void dropRegionAfterStill(SharedState& shared, Controls& controls);

} // namespace qv::plugin
