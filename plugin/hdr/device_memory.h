// Memory that both the host and the ISP can address. The driver allocates it.
#pragma once

#include "plugin/driver/channel.h"

#include <qv/ipf.h>

#include <memory>

namespace qv::plugin {

/// The driver fills in the addresses, and from then on knows the buffer by the address of this record.
struct BufferHandle {
    std::uint32_t size = 0;
    void* userAddress = nullptr;
    std::uint32_t deviceAddress = 0;

    /// Whether the driver's answer describes `bytes` bytes that the host can write.
    bool holds(std::uint32_t bytes) const;
};
QV_PIN_SIZE_32(BufferHandle, 12);

class CAdvCIISP {
public:
    explicit CAdvCIISP(DriverChannel driver) : driver_(driver) {}

    /// Null on failure and for a size of 0.
    BufferHandle* DevMemAlloc(std::uint32_t size);
    /// Ends the handle, whatever the driver says. Accepts null.
    qv_status DevMemRelease(BufferHandle* buffer);

    struct Releaser {
        CAdvCIISP* memory;
        void operator()(BufferHandle* buffer) const { memory->DevMemRelease(buffer); }
    };
    using Buffer = std::unique_ptr<BufferHandle, Releaser>;
    Buffer allocate(std::uint32_t size) { return Buffer(DevMemAlloc(size), {this}); }

    /// The same operations for an image pipe. They must not outlive this object.
    qv_ipf_devmem_ops operations();

private:
    DriverChannel driver_;
};

/// How the image pipes hear of a driver's failure.
inline qv_status operationStatusOf(HRESULT result)
{
    return SUCCEEDED(result) ? QV_OK : QV_ERR_NOT_READY;
}

} // namespace qv::plugin
