// libtbd, the reader of the tagged binary container: a 24-byte head, then a chain of size-prefixed records.
// A tuning file is a "CPFF" container whose records each hold another: "AIQB", "DRVB" or "HALB".
#pragma once

#include "common/byte_reader.h"

#include <array>
#include <optional>

namespace qv::tuning {

inline constexpr std::uint32_t kTagCpff = 0x46465043;
inline constexpr std::uint32_t kTagAiqb = 0x42514941;
inline constexpr std::uint32_t kTagHalb = 0x424C4148;
inline constexpr std::uint32_t kTagDrvb = 0x42565244;

/// The classes of a CPFF file's records.
inline constexpr std::uint16_t kClassAiq = 1;
inline constexpr std::uint16_t kClassDrv = 2;
inline constexpr std::uint16_t kClassHal = 3;

struct libtbd_blob_head {
    std::uint32_t tag;
    std::uint32_t size; ///< bytes, this head included
    std::array<std::uint32_t, 3> reserved;
    std::uint32_t checksum; ///< the wrapping sum of every other word of the blob
};
QV_PIN_SIZE(libtbd_blob_head, 24);

struct libtbd_record_head {
    std::uint32_t size;  ///< bytes, this head included
    std::uint8_t format; ///< in an AIQB blob, the version
    std::uint8_t reserved;
    std::uint16_t recordClass; ///< in an AIQB blob, the id
};
QV_PIN_SIZE(libtbd_record_head, 8);

/// The wrapping sum of the whole little-endian words.
std::uint32_t libtbd_word_sum(Bytes data);

/// QV_OK for a sound blob at the start of `available`; else QV_ERR_DATA, with the reason on the standard error stream.
qv_status libtbd_check(Bytes available, std::uint32_t tag);

/// Sets `data` to the data of the first record of a class and format; 0 matches any. Checks neither tag nor checksum.
/// A missing record is no error: the status is QV_OK and `data` is empty with a null pointer.
qv_status libtbd_find_record(Bytes blob, std::uint16_t recordClass, std::uint8_t format, Bytes& data);

/// One record of an AIQB blob. It borrows its bytes.
struct Record {
    std::uint16_t id = 0;
    std::uint8_t version = 0;
    Bytes bytes; ///< the whole record, its 8-byte head included

    /// A reader of the whole record, standing at `offset`: by default just past the head.
    ByteReader reader(std::uint64_t offset = sizeof(libtbd_record_head)) const
    {
        return ByteReader(bytes).seek(offset);
    }
};

/// The size of an AIQB record whose fields take `size` bytes: its writer pads it to a multiple of 8.
constexpr std::uint64_t paddedRecordSize(std::uint64_t size)
{
    return (size + 7) / 8 * 8;
}

/// Whether the tag is "AIQB", the size word is the blob's size and the checksum is right. Prints nothing.
bool isSoundAiqb(Bytes blob);

/// The records of a blob in order, up to the first that is shorter than its head or runs past the end.
/// Safe on any bytes; it checks neither tag nor checksum.
std::vector<Record> recordsOf(Bytes blob);

} // namespace qv::tuning
