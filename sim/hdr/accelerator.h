// The ISP's side of an HDR capture: device memory, and channels that each load, bind and run one program.
//
// It speaks in device addresses and channel numbers, as the driver does. A call out of order, or one that reaches
// outside a buffer, fails and is recorded as a violation. It takes no lock.
#pragma once

#include "sim/hdr/programs.h"

#include <string>

namespace sim {

class Accelerator {
public:
    /// A program that was started.
    struct Run {
        HdrProgram program;
        std::vector<std::uint32_t> parameters;
        std::vector<std::uint8_t> tables;

        /// The parameter at a byte offset.
        std::uint32_t word(int offset) const { return parameters.at(offset / 4); }
    };

    std::optional<DeviceBuffer> allocate(std::uint32_t size);
    /// The buffer is gone even when the call is made to fail: the host cannot try again.
    bool release(std::uint32_t address);

    /// The channel's number, which is never 0.
    std::optional<std::uint32_t> openChannel();
    bool loadProgram(std::uint32_t channel, std::span<const std::uint8_t> firmware);
    /// Direction 1 binds the parameter block, and 2 the table block.
    bool bind(std::uint32_t channel, std::uint32_t address, std::uint32_t direction, std::uint32_t size);
    bool start(std::uint32_t channel, std::uint32_t value);
    /// The channel is gone even when the call is made to fail.
    bool closeChannel(std::uint32_t channel);

    /// Makes the n-th call from now fail, counting from 1.
    void failCall(int n) { failingCall_ = calls_ + n; }
    /// From now on `program` starts as usual, but does nothing.
    void disable(HdrProgram program) { disabled_ = program; }
    /// Counts a call, and says whether it may succeed. For a layer above with calls of its own.
    bool admitCall() { return ++calls_ != failingCall_; }
    int callCount() const { return calls_; }

    /// Direct access, which counts as no call.
    DeviceMemory& memory() { return memory_; }

    std::size_t liveBuffers() const { return memory_.liveBuffers(); }
    std::size_t openChannels() const { return channels_.size(); }
    const std::vector<Run>& runs() const { return runs_; }
    /// The resource indices of the programs that were started, in order.
    std::vector<int> startedPrograms() const;
    const std::vector<std::string>& violations() const { return violations_; }

private:
    struct Binding {
        std::uint32_t address;
        std::uint32_t size;
    };

    struct Channel {
        std::optional<HdrProgram> program;
        std::optional<Binding> parameters;
        std::optional<Binding> tables;
        bool started = false;
    };

    template <typename Body>
    bool obeysRules(Body body);
    Channel& channelNumbered(std::uint32_t number);

    DeviceMemory memory_;
    std::map<std::uint32_t, Channel> channels_;
    std::uint32_t lastChannel_ = 0;
    int calls_ = 0;
    int failingCall_ = 0;
    std::optional<HdrProgram> disabled_;
    std::vector<Run> runs_;
    std::vector<std::string> violations_;
};

} // namespace sim
