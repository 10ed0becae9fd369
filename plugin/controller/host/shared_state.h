// The little that every part of the host controller may look at. All of it is under the 3A lock.
#pragma once

#include "plugin/controller/completions.h"
#include "plugin/controller/engines.h"
#include "plugin/controller/facet.h"
#include "plugin/controller/portable/sensor_mode.h"
#include "plugin/controller/portable/stream.h"

#include <optional>

namespace qv::plugin {

/// How far the latest region of interest has come. A part that it did not ask for is done.
struct RegionProgress {
    bool active = false; ///< a region is set
    bool focusDone = true;
    bool exposureDone = true;
};

struct SharedState : CameraLink {
    SharedState(DriverChannel channel, IUnknown& owner, std::function<void(Timer)> onTimeout)
        : CameraLink{channel, owner}, completions(channel, lock, std::move(onTimeout))
    {
    }

    std::unique_ptr<Engines> engines; ///< never null once the controller is initialised
    Stream stream;
    SensorReadout sensor;
    Completions completions;
    RegionProgress region;
    /// The driver's request for a still, while the capture sequence prepares for it.
    std::optional<ADVCI_REQUEST> stillTrigger;

    bool isCaptureArmed() const { return stillTrigger.has_value(); }
};

} // namespace qv::plugin
