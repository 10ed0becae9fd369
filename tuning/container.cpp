#include "tuning/container.h"

#include <cstdio>

namespace qv::tuning {
namespace {

constexpr std::size_t kWordSize = 4;
constexpr std::size_t kSmallestBlob = sizeof(libtbd_blob_head) + sizeof(libtbd_record_head);

qv_status refuse(const char* reason)
{
    std::fprintf(stderr, "LIBTBD ERROR: %s\n", reason);
    return QV_ERR_DATA;
}

bool isAccessible(Bytes data)
{
    return data.data() && reinterpret_cast<std::uintptr_t>(data.data()) % kWordSize == 0;
}

bool hasRightChecksum(Bytes blob)
{
    ByteReader reader(blob);
    const auto head = reader.read<libtbd_blob_head>();
    return reader.ok() && libtbd_word_sum(blob) - head.checksum == head.checksum;
}

} // namespace

std::uint32_t libtbd_word_sum(Bytes data)
{
    std::uint32_t sum = 0;
    for (ByteReader reader(data); reader.remaining() >= kWordSize;)
        sum += reader.u32();
    return sum;
}

qv_status libtbd_check(Bytes available, std::uint32_t tag)
{
    if (!isAccessible(available))
        return refuse("Cannot access data!");
    ByteReader reader(available);
    const std::uint32_t foundTag = reader.u32();
    if (reader.ok() && foundTag != tag)
        return refuse(foundTag == __builtin_bswap32(tag) ? "Data is in different endianness!"
                                                         : "Data is not tagged properly!");
    const std::uint32_t size = reader.u32();
    if (!reader.ok() || size > available.size())
        return refuse("Not enough data given!");
    if (size % kWordSize != 0)
        return refuse("Recorded size should be multiple of 4 bytes!");
    if (size < kSmallestBlob)
        return refuse("No records in the data!");
    if (!hasRightChecksum(available.first(size)))
        return refuse("Checksum doesn't match!");
    return QV_OK;
}

qv_status libtbd_find_record(Bytes blob, std::uint16_t recordClass, std::uint8_t format, Bytes& data)
{
    data = {};
    if (!isAccessible(blob))
        return refuse("Cannot access data!");
    const std::uint32_t size = ByteReader(blob).seek(offsetof(libtbd_blob_head, size)).u32();
    if (size % kWordSize != 0)
        return refuse("Size of records should be multiple of 4 bytes!");
    if (size < kSmallestBlob)
        return refuse("No records in the data!");
    // Checked here too: the walk below trusts the size word, and one beyond the bytes held would take it past them.
    if (size > blob.size())
        return refuse("Not enough data given!");

    ByteReader reader(blob.first(size));
    reader.seek(sizeof(libtbd_blob_head));
    while (reader.remaining() > 0) {
        const auto head = reader.read<libtbd_record_head>();
        if (head.size % kWordSize != 0)
            return refuse("Recorded size should be multiple of 4 bytes!");
        reader.require(head.size >= sizeof head);
        const Bytes body = reader.bytes(head.size - sizeof head);
        if (!reader.ok())
            return refuse("Invalid record!");
        std::printf("libtbd: Record read - size 0x%08x %010u class %u format %u\n", head.size, head.size,
                    head.recordClass, head.format);
        if ((recordClass == 0 || recordClass == head.recordClass) && (format == 0 || format == head.format)) {
            std::printf("libtbd: Record found - class %u (%u) format %u (%u)\n", head.recordClass, recordClass,
                        head.format, format);
            data = body;
            return QV_OK;
        }
    }
    std::puts("libtbd: Record not found!");
    return QV_OK;
}

bool isSoundAiqb(Bytes blob)
{
    const auto head = ByteReader(blob).read<libtbd_blob_head>();
    return head.tag == kTagAiqb && head.size == blob.size() && hasRightChecksum(blob);
}

std::vector<Record> recordsOf(Bytes blob)
{
    std::vector<Record> records;
    ByteReader reader(blob);
    reader.seek(sizeof(libtbd_blob_head));
    for (;;) {
        const auto head = ByteReader(reader).read<libtbd_record_head>();
        const Bytes bytes = reader.bytes(head.size);
        if (bytes.size() < sizeof head)
            return records;
        records.push_back({head.recordClass, head.format, bytes});
    }
}

} // namespace qv::tuning
