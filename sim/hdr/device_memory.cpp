/*
 * Hands out simulated device addresses backed by host vectors, and translates an address back to
 * host bytes. The map is ordered by address, which both the search for a gap and the lookup rely
 * on. Requests that cannot be met throw DeviceViolation.
 */
#include "sim/hdr/device_memory.h"

#include <string>

namespace sim {
namespace {

constexpr std::uint64_t kFirstAddress = 0x10000000;
constexpr std::uint64_t kEndAddress = 0xF0000000;
constexpr std::uint64_t kPage = 4096;

} // namespace

DeviceBuffer DeviceMemory::allocate(std::uint32_t size)
{
    // The first gap that leaves a page free on both sides, so that an overrun reaches no other buffer.
    std::uint64_t start = kFirstAddress;
    for (const auto& [address, bytes] : buffers_) {
        if (start + size + kPage <= address)
            break;
        // Rounds the end up to a page and adds one free page: after 100 bytes at 0x10000000 the
        // next start is 0x10002000.
        start = (address + std::uint64_t{bytes.size()} + 2 * kPage - 1) / kPage * kPage;
    }
    if (size == 0 || start + size > kEndAddress)
        throw DeviceViolation("no buffer can have " + std::to_string(size) + " bytes");
    const auto address = static_cast<std::uint32_t>(start);
    // The host pointer stays valid until release, because map nodes do not move and the vector is
    // not resized.
    return {buffers_.try_emplace(address, size, kUnwritten).first->second.data(), address, size};
}

void DeviceMemory::release(std::uint32_t address)
{
    if (buffers_.erase(address) == 0)
        throw DeviceViolation("released a buffer that is not live");
}

std::span<std::uint8_t> DeviceMemory::at(std::uint32_t address, std::uint64_t size)
{
    // upper_bound finds the first buffer beyond the address, so the one before it is the only
    // candidate.
    if (auto buffer = buffers_.upper_bound(address); buffer != buffers_.begin()) {
        --buffer;
        const std::uint32_t offset = address - buffer->first;
        if (offset + size <= buffer->second.size())
            return std::span(buffer->second).subspan(offset, static_cast<std::size_t>(size));
    }
    throw DeviceViolation(std::to_string(size) + " bytes at " + std::to_string(address) + " are in no one buffer");
}

} // namespace sim
