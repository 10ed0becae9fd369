// What the parameter blocks of the five ISP programs have in common. The firmware reads them: their layouts are fixed,
// and every word that is not set is zero.
#pragma once

#include "ipf/engine.h"
#include "ipf/hdr/geometry.h"

#include <array>
#include <cstring>
#include <vector>

namespace qv::hdr {

using Word = std::uint32_t;

/// Pixels that the ISP takes in one step.
constexpr Word kVectorWidth = 64;

/// The widest stripe of an image that fits the ISP's line memory.
constexpr Word kStripeWidth = 4352;

/// The blocks have room for this many images where a capture uses fewer.
constexpr int kImageSlots = 10;

struct BlockHeader {
    Word reserved[2];
    Word ownAddress;
};

struct PlaneRecord {
    Word width;
    Word height;
    Word stride;
    Word address;
};

struct ImageRecord {
    Word width;
    Word height;
    Word stride;
    Word reserved;
    Word size;
    std::array<Word, 3> planes; ///< addresses; luma and chroma for a 4:2:0 image
};
QV_PIN_SIZE(ImageRecord, 32);

constexpr PlaneRecord planeRecord(Geometry plane, Word address)
{
    return {plane.width, plane.height, plane.stride, address};
}

constexpr ImageRecord imageRecord(Geometry image, Word address)
{
    return {image.width, image.height, image.stride, 0, image.bytes(), {address, address + image.lumaBytes(), 0}};
}

template <typename Block>
void uploadBlock(const ipf::Containers& devices, std::size_t index, const Block& block)
{
    devices.upload(index, std::as_bytes(std::span(&block, 1)));
}

/// Look-up tables as a program takes them: 16-bit entries in groups of eight, each group written sixteen times.
class ReplicatedTables {
public:
    static constexpr std::size_t bytesFor(std::size_t entries) { return entries * kCopies * sizeof(std::uint16_t); }

    template <typename Value, std::size_t Entries>
    void append(const std::array<Value, Entries>& table)
    {
        static_assert(Entries % kGroup == 0);
        auto next = entries_.insert(entries_.end(), Entries * kCopies, 0);
        for (std::size_t first = 0; first < Entries; first += kGroup) {
            std::array<std::uint16_t, kGroup> group;
            std::copy_n(&table[first], kGroup, group.begin());
            for (std::size_t copy = 0; copy < kCopies; ++copy)
                next = std::copy(group.begin(), group.end(), next);
        }
    }

    std::span<const std::byte> bytes() const { return std::as_bytes(std::span(entries_)); }

private:
    static constexpr std::size_t kGroup = 8;
    static constexpr std::size_t kCopies = 16;

    std::vector<std::uint16_t> entries_;
};

/// Copies as much as both buffers hold, through the host. False when it cannot reach one of them.
inline bool copyDeviceBuffer(const qv_ipf_device_frame& from, const qv_ipf_device_frame& to)
{
    if (!from.user_address || !to.user_address)
        return false;
    std::memmove(to.user_address, from.user_address, std::min(from.size, to.size));
    return true;
}

} // namespace qv::hdr
