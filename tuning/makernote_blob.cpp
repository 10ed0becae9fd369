// Checking, reading and byte-swapping a finished makernote blob.
#include "tuning/makernote_format.h"

#include <algorithm>

using namespace qv;
using namespace qv::tuning::mkn;

namespace {

void reverseElements(std::span<std::uint8_t> bytes, std::size_t size)
{
    for (; bytes.size() >= size; bytes = bytes.subspan(size))
        std::ranges::reverse(bytes.first(size));
}

void swapRecord(std::span<std::uint8_t> record)
{
    std::ranges::reverse(record.subspan(offsetof(qv_mkn_item_head, size), sizeof(std::uint32_t)));
    std::ranges::reverse(record.subspan(offsetof(qv_mkn_item_head, name), sizeof(std::uint16_t)));
    reverseElements(record.subspan(kItemHeadSize), elementSize(record[offsetof(qv_mkn_item_head, format)]));
}

std::uint32_t wordAt(Bytes bytes, std::size_t offset, bool foreign)
{
    const std::uint32_t word = ByteReader(bytes).seek(offset).u32();
    return foreign ? __builtin_bswap32(word) : word;
}

/// Visits the records of either byte order, up to one of size 0. False when a size is impossible.
template <typename Visit>
bool walkRecords(std::span<std::uint8_t> records, bool foreign, Visit visit)
{
    while (const std::uint32_t size = wordAt(records, 0, foreign)) {
        if (size < kItemHeadSize || size > records.size())
            return false;
        visit(records.first(size));
        records = records.subspan(size);
    }
    return true;
}

} // namespace

bool qv_mkn_is_valid(const qv_data_ref* blob)
{
    return recordsOfValidBlob(bytesOf(blob)).has_value();
}

qv_status qv_mkn_get_record(const qv_data_ref* blob, const char* key, qv_mkn_item_head* request, void* out)
{
    const std::optional<Bytes> records = recordsOfValidBlob(bytesOf(blob));
    if (!records)
        return QV_ERR_DATA;
    if (!request || (request->size > 0 && !out))
        return QV_ERR_ARGUMENT;
    const std::optional<Item> found = findItem(*records, [&](const Item& item) {
        return item.head.format == request->format && item.head.name == request->name &&
               item.data.size() >= request->size;
    });
    if (!found)
        return QV_ERR_ARGUMENT;

    if (request->size == 0) {
        request->size = static_cast<std::uint32_t>(found->data.size());
        return QV_OK;
    }
    const std::span copy(static_cast<std::uint8_t*>(out), request->size);
    std::ranges::copy(found->data.first(copy.size()), copy.begin());
    scramble(copy, key);
    return QV_OK;
}

qv_status qv_mkn_change_endianness(const qv_data_ref* blob)
{
    if (bytesOf(blob).size() < kBlobHeadSize)
        return QV_ERR_ARGUMENT;
    const std::span bytes(static_cast<std::uint8_t*>(blob->data), blob->size);
    const bool foreign = wordAt(bytes, 0, false) != kTag;
    const std::uint32_t size = wordAt(bytes, offsetof(qv_mkn_blob_head, size), foreign);
    if (wordAt(bytes, 0, foreign) != kTag || size < kBlobHeadSize || size > bytes.size())
        return QV_ERR_DATA;

    // A dry run first, so that a broken blob is not left half swapped.
    const std::span records = bytes.first(size).subspan(kBlobHeadSize);
    if (!walkRecords(records, foreign, [](std::span<std::uint8_t>) {}))
        return QV_ERR_DATA;
    walkRecords(records, foreign, swapRecord);
    reverseElements(bytes.first(kBlobHeadSize), sizeof(std::uint32_t));
    return QV_OK;
}
