// The driver's two channels for an HDR capture: the frames' buffers, and the accelerator that merges them.
#pragma once

#include "sim/hdr/accelerator.h"
#include "sim/isp/nv12.h"
#include "sim/windows/driver/call.h"

namespace sim {

class HdrChannel {
public:
    /// What the plug-in has reported.
    struct Result {
        Nv12 picture;
        bool mustCopy = false;
        bool merged = false; ///< it is not one of the inputs
    };

    Accelerator accelerator;

    bool hasInputs() const { return inputs_.has_value(); }
    /// Writes exposure 0, 1 or 2 into its registered buffer. False when that is gone or has another size.
    bool deliver(std::size_t index, const Nv12& picture);
    /// Frees the driver's own buffer.
    std::optional<Result> endCapture();

    HRESULT wantsInputs(Exchange& call);
    HRESULT registerInputs(Exchange& call);
    HRESULT obtainOutput(Exchange& call);
    HRESULT reportResult(Exchange& call);
    HRESULT end(Exchange& call);

    HRESULT allocate(Exchange& call);
    HRESULT release(Exchange& call);
    HRESULT openChannel(Exchange& call);
    HRESULT loadProgram(Exchange& call);
    HRESULT bind(Exchange& call);
    HRESULT run(Exchange& call);
    HRESULT closeChannel(Exchange& call);

private:
    struct Inputs {
        std::uint32_t frameBytes;
        int width;
        int height;
        int stride;
        std::array<std::uint32_t, 3> handles;
    };

    /// A buffer is known by the address of the handle that its addresses were written into.
    HRESULT issue(Exchange& call, const DeviceBuffer& buffer);

    std::map<std::uint32_t, DeviceBuffer> buffers_;
    std::optional<Inputs> inputs_;
    std::optional<std::uint32_t> outputHandle_;
    std::optional<Result> result_;
};

} // namespace sim
