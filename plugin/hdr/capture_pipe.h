// The HDR image pipe, wired to one camera's device memory and ISP.
#pragma once

#include "plugin/hdr/device_memory.h"

namespace qv::plugin {

class CAdvCICP {
public:
    using Exposures = std::array<qv_ipf_device_frame, 3>;

    explicit CAdvCICP(DriverChannel driver) : driver_(driver), memory_(driver) {}

    CAdvCIISP& memory() { return memory_; }

    /// True when `output` holds a picture. The middle exposure is never overwritten.
    bool RunHdrPipe(const Exposures& exposures, const qv_ipf_device_frame& output);

private:
    DriverChannel driver_;
    CAdvCIISP memory_;
};

} // namespace qv::plugin
