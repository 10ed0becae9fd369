/*
 * Builds the driver's and the HAL's parts of a tuning file and joins them with an AIQB blob. Each
 * of the two is a container of one record, and writeTuningFile puts the finished blobs, as records
 * of their own, into an outer container, so the parts must be complete before it is called.
 */
#include "sim/tuning/tuning_file.h"

#include <array>

namespace sim {
namespace {

constexpr std::uint16_t kAiqClass = 1;
constexpr std::uint16_t kDrvClass = 2;
constexpr std::uint16_t kHalClass = 3;
constexpr std::uint8_t kBinaryFormat = 2;
constexpr std::size_t kAlignment = 4;

ByteVector blobOfOneRecord(std::string_view tag, std::uint16_t recordClass, const ByteWriter& data)
{
    return writeContainer(tag, std::array{TuningRecord{recordClass, kBinaryFormat, data.bytes()}}, kAlignment);
}

} // namespace

ByteVector writeDrvBlob(const std::vector<DriverPair>& pairs)
{
    constexpr int kPairsOffset = 8;
    ByteWriter data;
    // The size is in bytes, so its 16 bits can express at most 8191 pairs.
    data.at(4).u16(kPairsOffset).u16(8 * std::ssize(pairs));
    for (const DriverPair& pair : pairs)
        data.u32(pair.key).u32(pair.value);
    return blobOfOneRecord("DRVB", kDrvClass, data);
}

ByteVector writeHalBlob(const std::vector<HalEntry>& entries)
{
    ByteWriter table;
    ByteWriter lists;
    for (const HalEntry& entry : entries) {
        const bool isList = (entry.key & 0xFFFF0000) == HalEntry::kList;
        // A list's value is the offset of its elements from the start of the lists, so it is taken
        // before they are appended: after a first list of two elements, 4 + 2 * 8 bytes, the next
        // starts at 20.
        table.u32(entry.key).u32(isList ? std::ssize(lists.bytes()) : entry.value);
        if (!isList)
            continue;
        lists.u32(std::ssize(entry.elements));
        for (const HalEntry& element : entry.elements)
            lists.u32(element.key).u32(element.value);
    }

    constexpr std::int64_t kTableOffset = 16;
    const std::int64_t listsOffset = kTableOffset + std::ssize(table.bytes());
    ByteWriter data;
    data.u32s({kTableOffset, listsOffset, listsOffset + std::ssize(lists.bytes()), std::ssize(entries)});
    return blobOfOneRecord("HALB", kHalClass, data.append(table.bytes()).append(lists.bytes()));
}

ByteVector writeTuningFile(const ByteVector& aiqb, const ByteVector& drvBlob, const ByteVector& halBlob)
{
    std::vector<TuningRecord> parts{
        {kAiqClass, kBinaryFormat, aiqb}, {kDrvClass, kBinaryFormat, drvBlob}, {kHalClass, kBinaryFormat, halBlob}};
    std::erase_if(parts, [](const TuningRecord& part) { return part.body.empty(); });
    return writeContainer("CPFF", parts, kAlignment);
}

} // namespace sim
