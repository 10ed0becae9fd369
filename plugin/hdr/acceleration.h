// Runs programs on the camera's ISP, for an image pipe. The programs are firmware that this module carries as resources
// and never looks into.
#pragma once

#include "plugin/driver/channel.h"

#include <qv/ipf.h>

namespace qv::plugin {

/// The table's `create` takes no argument that could name a camera. So while a scope lives, the handles made on its
/// thread belong to its camera, and two cameras can run their pipes side by side.
class AccelerationScope {
public:
    explicit AccelerationScope(DriverChannel driver);
    ~AccelerationScope();
    AccelerationScope(const AccelerationScope&) = delete;
    AccelerationScope& operator=(const AccelerationScope&) = delete;

    const qv_ipf_acc_ops& operations() const;

private:
    DriverChannel driver_;
};

} // namespace qv::plugin
