// The bytes of a makernote blob: its checksums, the walk over its records, and the scrambler.
#pragma once

#include "common/byte_reader.h"

#include <qv/mkn.h>

#include <optional>

namespace qv::tuning::mkn {

inline constexpr std::uint32_t kTag = 0x544E4B4D; // "MKNT"
inline constexpr std::uint32_t kFormatRevision = 0x13091302;
inline constexpr std::uint32_t kFormatSubrevision = 0x14012702;
inline constexpr std::size_t kBlobHeadSize = sizeof(qv_mkn_blob_head);
inline constexpr std::size_t kItemHeadSize = sizeof(qv_mkn_item_head);

std::size_t elementSize(qv_mkn_dfid format);

std::uint32_t byteSum(Bytes bytes);

/// The records of a blob that qv_mkn_is_valid accepts.
std::optional<Bytes> recordsOfValidBlob(Bytes blob);

/// One record among others.
struct Item {
    qv_mkn_item_head head;
    std::size_t offset; ///< of the head
    Bytes data;

    std::size_t end() const { return offset + head.size; }
};

/// Nothing at the end, or where a record is shorter than its head or runs past the end.
inline std::optional<Item> itemAt(Bytes records, std::size_t offset)
{
    ByteReader reader(records);
    const auto head = reader.seek(offset).read<qv_mkn_item_head>();
    reader.require(head.size >= kItemHeadSize);
    const Bytes data = reader.bytes(head.size - kItemHeadSize);
    return reader.ok() ? std::optional(Item{head, offset, data}) : std::nullopt;
}

/// The first record that `matches`.
template <typename Predicate>
std::optional<Item> findItem(Bytes records, Predicate matches)
{
    std::optional<Item> item = itemAt(records, 0);
    while (item && !matches(*item))
        item = itemAt(records, item->end());
    return item;
}

template <typename Visit>
void forEachItem(Bytes records, Visit visit)
{
    for (std::optional<Item> item = itemAt(records, 0); item; item = itemAt(records, item->end()))
        visit(*item);
}

/// Names a key in the head of the records that it scrambled. 0 for a null key, and only then.
std::uint8_t keyTag(const char* key);

/// Its own inverse. A null key changes nothing.
void scramble(std::span<std::uint8_t> data, const char* key);

} // namespace qv::tuning::mkn
