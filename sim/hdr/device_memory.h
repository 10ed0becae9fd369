// Memory that the host and the simulated ISP share, each through addresses of its own.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <stdexcept>
#include <vector>

namespace sim {

/// The host asked for something that real hardware would refuse, or would not survive.
struct DeviceViolation : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct DeviceBuffer {
    std::uint8_t* host;
    std::uint32_t address; ///< the ISP's
    std::uint32_t size;
};

class DeviceMemory {
public:
    /// What a new buffer is full of.
    static constexpr std::uint8_t kUnwritten = 0xA5;

    DeviceBuffer allocate(std::uint32_t size);
    void release(std::uint32_t address);
    std::size_t liveBuffers() const { return buffers_.size(); }

    /// The bytes at a device address. Throws unless they lie within one live buffer.
    std::span<std::uint8_t> at(std::uint32_t address, std::uint64_t size);

private:
    std::map<std::uint32_t, std::vector<std::uint8_t>> buffers_;
};

} // namespace sim
