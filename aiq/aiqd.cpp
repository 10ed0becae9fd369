/*
 * Reads the records of the last start once, in the constructor, and keeps copies, so the incoming
 * blob is not needed later. Outgoing records go into a separate store, filled by beginBlob, then
 * add, then finishBlob.
 */
#include "aiq/aiqd.h"

#include "tuning/makernote.h"

#include <qv/mkn.h>

namespace qv::aiq {
namespace {

// Name 1 is why AiqdRecord starts at 2; slots 0 and 1 of incoming_ stay empty.
constexpr std::uint16_t kStartCountName = 1;
constexpr std::uint32_t kBlobCapacity = 0x28000;

std::vector<std::uint8_t> readRecord(const qv_data_ref& blob, qv_mkn_dfid format, std::uint16_t name)
{
    qv_mkn_item_head request{0, format, 0, name};
    // Called without a destination first, to learn the size, then again to copy.
    if (qv_mkn_get_record(&blob, nullptr, &request, nullptr) != QV_OK || request.size == 0)
        return {};
    std::vector<std::uint8_t> data(request.size);
    if (qv_mkn_get_record(&blob, nullptr, &request, data.data()) != QV_OK)
        return {};
    return data;
}

} // namespace

PersistentData::PersistentData(const qv_data_ref* incoming) : outgoing_(qv_mkn_init(0, kBlobCapacity, 0), qv_mkn_uninit)
{
    if (!bytesOf(incoming).empty() && qv_mkn_is_valid(incoming)) {
        const auto count = readRecord(*incoming, QV_MKN_FMT_U32, kStartCountName);
        startCount_ = ByteReader(count).u32();
        for (auto name = static_cast<std::uint16_t>(AiqdRecord::AfLearning); name < incoming_.size(); ++name)
            incoming_[name] = readRecord(*incoming, QV_MKN_FMT_U8, name);
    }
    // Counts this start too: without a valid blob the count is 1, after a stored 7 it is 8.
    ++startCount_;
}

bool PersistentData::beginBlob()
{
    // Emptied first: the store keeps a record of another size beside the old one, and a reader would find the old.
    return qv_mkn_reset(outgoing_.get()) == QV_OK &&
           tuning::Makernote(outgoing_.get()).add(QV_MKN_FMT_U32, kStartCountName, startCount_) == QV_OK;
}

void PersistentData::add(AiqdRecord record, Bytes data)
{
    if (!data.empty())
        tuning::Makernote(outgoing_.get()).add(QV_MKN_FMT_U8, static_cast<qv_mkn_dnid>(record), data);
}

qv_data_ref PersistentData::finishBlob()
{
    return qv_mkn_prepare(outgoing_.get(), 0);
}

} // namespace qv::aiq
