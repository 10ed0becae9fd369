/*
 * Packs records behind a 24-byte container head that holds the tag, the total size and a checksum.
 * writeContainer pads and joins the records, then calls seal to fill in the size and checksum. The
 * setters change a record's body before it is written; bytes changed in a finished container need
 * seal again.
 */
#include "sim/tuning/container_writer.h"

#include <algorithm>

namespace sim {
namespace {

constexpr std::size_t kBlobHeadSize = 24;
constexpr std::size_t kRecordHeadSize = 8;
constexpr std::size_t kSizeOffset = 4;
constexpr std::size_t kChecksumOffset = 20;

void overwrite(std::span<std::uint8_t> bytes, std::size_t offset, const ByteWriter& field)
{
    // Subtracting only after the first test keeps the sum from wrapping. A setter offset inside
    // the head, such as 4, wraps to a huge value and is rejected here too.
    if (offset > bytes.size() || field.bytes().size() > bytes.size() - offset)
        throw std::out_of_range("no such field");
    std::ranges::copy(field.bytes(), bytes.subspan(offset).begin());
}

} // namespace

TuningRecord& TuningRecord::setU8(std::size_t offset, std::int64_t value)
{
    overwrite(body, offset - kRecordHeadSize, ByteWriter().u8(value));
    return *this;
}

TuningRecord& TuningRecord::setU16(std::size_t offset, std::int64_t value)
{
    overwrite(body, offset - kRecordHeadSize, ByteWriter().u16(value));
    return *this;
}

TuningRecord& TuningRecord::setU32(std::size_t offset, std::int64_t value)
{
    overwrite(body, offset - kRecordHeadSize, ByteWriter().u32(value));
    return *this;
}

ByteVector writeContainer(std::string_view tag, std::span<const TuningRecord> records, std::size_t alignment)
{
    ByteWriter out;
    out.text(tag).at(kBlobHeadSize);
    for (const TuningRecord& record : records) {
        ByteWriter body = recordBody();
        // The writer's origin of 8 makes the padding count the head: a 5-byte body ends at 13 and
        // is padded to 16, which is also the size written. The alignment must not be 0.
        body.append(record.body).align(alignment);
        out.u32(static_cast<std::uint32_t>(body.offset())).u8(record.version).u8(0).u16(record.id).append(body.bytes());
    }
    ByteVector container = out.bytes();
    seal(container);
    return container;
}

void seal(std::span<std::uint8_t> container)
{
    overwrite(container, kSizeOffset, ByteWriter().u32(static_cast<std::uint32_t>(container.size())));
    // The old checksum must not count towards the new one, while the size, already in place, does.
    overwrite(container, kChecksumOffset, ByteWriter().u32(0));
    std::uint32_t sum = 0;
    // Adds little-endian 32-bit words modulo 2^32. Up to three bytes left at the end are not
    // summed.
    for (std::size_t i = 0; i < container.size() / 4 * 4; ++i)
        sum += std::uint32_t{container[i]} << (8 * (i % 4));
    overwrite(container, kChecksumOffset, ByteWriter().u32(sum));
}

// The reference points into the vector, so set and remove can invalidate it.
TuningRecord& Tuning::record(std::uint16_t id)
{
    const auto found = std::ranges::find(records, id, &TuningRecord::id);
    if (found == records.end())
        throw std::out_of_range("no such tuning record");
    return *found;
}

// The replacement goes to the end, so the order of the records can change.
Tuning& Tuning::set(TuningRecord replacement)
{
    remove(replacement.id);
    records.push_back(std::move(replacement));
    return *this;
}

Tuning& Tuning::remove(std::uint16_t id)
{
    std::erase_if(records, [id](const TuningRecord& record) { return record.id == id; });
    return *this;
}

} // namespace sim
