// The input is a makernote blob, tried as it is and with its size and checksum put right. It also serves as the
// printer's header text, and as a list of records for a small store.
#include "tests/tuning/support.h"

#include <cstdlib>
#include <numeric>

using namespace qv;

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

void requireValidBlobs(const test::Store& store)
{
    for (const std::int32_t mode : {0, +QV_MKN_SECOND_SECTION}) {
        const qv_data_ref blob = qv_mkn_prepare(store.get(), mode);
        require(qv_mkn_is_valid(&blob));
    }
}

void readBlob(sim::ByteVector bytes)
{
    const sim::ByteVector before = bytes;
    const qv_data_ref blob = test::refTo(bytes);
    const std::string text(bytes.rbegin(), bytes.rend()); // from the end, because the head holds zeros
    test::recordIn<std::uint8_t>(blob, QV_MKN_FMT_U16, 5, tuning::aiqMakernoteKey());
    qv_mkn_print_record(&blob, text.c_str(), "names", 0, bytes.size() % 5 == 0, tuning::aiqMakernoteKey());

    if (const test::Store converted{qv_mknt_to_mkn(&blob)}) {
        const test::Store merged(qv_mkn_init(0, 61, 0));
        qv_mkn_merge(merged.get(), converted.get());
        requireValidBlobs(merged);
        tuning::Makernote(converted.get()).replace(QV_MKN_FMT_U16, 5, std::uint16_t{1});
        qv_mkn_prepare(converted.get(), QV_MKN_SECOND_SECTION);
    }

    if (qv_mkn_change_endianness(&blob) == QV_OK)
        require(qv_mkn_change_endianness(&blob) == QV_OK);
    require(bytes == before);
}

/// Whatever a small store accepts must read back, however full it is.
void fillStore(ByteReader script)
{
    const test::Store store(qv_mkn_init(0, 50, 100));
    const tuning::Makernote notes(store.get());
    for (int step = 0; step < 32 && script.ok(); ++step) {
        const std::uint16_t name = script.u8() % 6 + 1;
        const sim::ByteVector data(script.u8() % 48, static_cast<std::uint8_t>(step));
        const qv_status status = notes.replace(QV_MKN_FMT_U8, name | (name > 3 ? QV_MKN_SECOND_SECTION : 0), data);
        requireValidBlobs(store);
        const qv_data_ref blob = qv_mkn_prepare(store.get(), QV_MKN_SECOND_SECTION);
        require(status != QV_OK || test::recordIn<std::uint8_t>(blob, QV_MKN_FMT_U8, name) == data);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    sim::ByteVector bytes(data, data + size);
    readBlob(bytes);
    fillStore(ByteReader(bytes));
    if (size < sizeof(qv_mkn_blob_head))
        return 0;

    auto head = ByteReader(bytes).read<qv_mkn_blob_head>();
    head.size = static_cast<std::uint32_t>(size);
    head.checksum = std::accumulate(data + sizeof head, data + size, std::uint32_t{0});
    std::memcpy(bytes.data(), &head, sizeof head);
    readBlob(bytes);
    return 0;
}
