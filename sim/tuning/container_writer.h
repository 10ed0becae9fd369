// Writes tagged containers: the AIQB blob of the imaging libraries, and the other parts of a tuning file.
//
//     TuningRecord sensor{2, 100, recordBody().u16(width).u16(height).at(14).u16(order).bytes()};
#pragma once

#include "sim/tuning/byte_writer.h"

namespace sim {

/// A writer for what follows a record's head. Its offsets count from the start of the record.
inline ByteWriter recordBody()
{
    return ByteWriter(8);
}

struct TuningRecord {
    std::uint16_t id = 0;     ///< outside an AIQB blob, the class
    std::uint8_t version = 0; ///< outside an AIQB blob, the format
    ByteVector body;          ///< what follows the 8-byte head

    /// Overwrite a field. `offset` counts from the start of the record, head included.
    TuningRecord& setU8(std::size_t offset, std::int64_t value);
    TuningRecord& setU16(std::size_t offset, std::int64_t value);
    TuningRecord& setU32(std::size_t offset, std::int64_t value);
};

/// A sealed container. Each record is padded with zeros to a multiple of `alignment` bytes.
ByteVector writeContainer(std::string_view tag, std::span<const TuningRecord> records, std::size_t alignment);

/// Makes the size word and the checksum of a container right again, after its bytes were changed.
void seal(std::span<std::uint8_t> container);

/// The records of an AIQB blob, to be edited and then written.
struct Tuning {
    std::vector<TuningRecord> records;

    /// The first record of an id; throws when there is none.
    TuningRecord& record(std::uint16_t id);

    /// Adds a record, in place of any of its id.
    Tuning& set(TuningRecord replacement);

    Tuning& remove(std::uint16_t id);

    ByteVector aiqb() const { return writeContainer("AIQB", records, 8); }
};

} // namespace sim
