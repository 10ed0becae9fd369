// An Accelerator behind the two operation tables that the HDR pipe calls.
#pragma once

#include "sim/hdr/accelerator.h"

#include <qv/ipf.h>

namespace sim {

/// The acceleration table has no context, so its channels go to the newest OperationTables that is alive.
class OperationTables {
public:
    explicit OperationTables(Accelerator& accelerator);
    OperationTables(const OperationTables&) = delete;
    OperationTables& operator=(const OperationTables&) = delete;
    ~OperationTables();

    const qv_ipf_acc_ops* acc() const;
    const qv_ipf_devmem_ops* devmem() const { return &devmem_; }

    /// A device buffer that holds a packed NV12 image, as a capture would hand it over. It counts as no call.
    qv_ipf_device_frame makeFrame(int width, int height, std::span<const std::uint8_t> pixels = {});

    /// Acceleration handles that were created and not released.
    static int liveHandles();

private:
    Accelerator& accelerator_;
    Accelerator* previous_;
    qv_ipf_devmem_ops devmem_;
};

} // namespace sim
