// The store is one block that already has the form of a blob: the head, section 1, and at a fixed offset section 2.
#include "common/status.h"
#include "tuning/makernote.h"
#include "tuning/makernote_format.h"

#include <algorithm>

using namespace qv;
using namespace qv::tuning::mkn;

struct qv_mkn_buffer {
public:
    qv_mkn_buffer(std::uint32_t creator, std::uint32_t firstCapacity, std::uint32_t secondLimit)
        : first_{0, firstCapacity}, second_{firstCapacity, secondLimit - std::min(secondLimit, firstCapacity)}
    {
        const std::uint64_t size = std::uint64_t{kBlobHeadSize} + std::max(firstCapacity, secondLimit);
        if (size > UINT32_MAX)
            throw std::bad_alloc();
        blob_.resize(static_cast<std::size_t>(size));
        writeAt(blob_, qv_mkn_blob_head{kTag, kBlobHeadSize, {kFormatRevision, kFormatSubrevision}, creator, 0});
    }

    /// All of the blob's records become section 1. The blob holds at least a head.
    explicit qv_mkn_buffer(Bytes blob)
        : blob_(blob.begin(), blob.end()), first_{0, blob.size() - kBlobHeadSize}, second_{first_.capacity, 0}
    {
        forEachItem(area(), [this](const Item& item) { first_.used = item.end(); });
    }

    bool enabled = true;

    void reset()
    {
        first_.used = second_.used = 0;
        second_.start = first_.capacity;
        std::ranges::fill(area(), 0);
        finishHead(0);
    }

    /// Stores `data` as it is; `key`, if any, then scrambles it.
    qv_status add(qv_mkn_dfid format, qv_mkn_dnid name, Bytes data, std::uint8_t tag, const char* key)
    {
        if (!enabled)
            return QV_OK;
        Section& section = sectionFor(name);
        const std::optional<Item> earlier = findItem(recordsIn(section), [&](const Item& item) {
            return isNamed(item, format, name) && item.data.size() == data.size();
        });
        const std::size_t offset = earlier ? earlier->offset : section.used;
        const std::uint64_t size = std::uint64_t{kItemHeadSize} + data.size();
        if (size > section.capacity - offset)
            return QV_ERR_NO_MEMORY;

        moveSecondSection(first_.capacity);
        const std::span<std::uint8_t> record = area().subspan(section.start + offset, static_cast<std::size_t>(size));
        if (!data.empty())
            std::memmove(record.data() + kItemHeadSize, data.data(), data.size());
        writeAt(record,
                qv_mkn_item_head{static_cast<std::uint32_t>(size), format, tag, static_cast<std::uint16_t>(name)});
        scramble(record.subspan(kItemHeadSize), key);
        section.used = std::max(section.used, offset + record.size());
        return QV_OK;
    }

    void dropOtherSizes(qv_mkn_dfid format, qv_mkn_dnid name, std::size_t dataSize)
    {
        if (!enabled)
            return;
        Section& section = sectionFor(name);
        const auto isStale = [&](const Item& item) {
            return isNamed(item, format, name) && item.data.size() != dataSize;
        };
        while (const std::optional<Item> stale = findItem(recordsIn(section), isStale)) {
            const std::span<std::uint8_t> rest = area().subspan(section.start, section.used).subspan(stale->offset);
            std::fill(std::shift_left(rest.begin(), rest.end(), stale->head.size), rest.end(), 0);
            section.used -= stale->head.size;
        }
    }

    qv_status merge(const qv_mkn_buffer& source)
    {
        qv_status status = QV_OK;
        const auto addAll = [&](Bytes records, qv_mkn_dnid sectionFlag) {
            forEachItem(records, [&](const Item& item) {
                if (add(item.head.format, item.head.name | sectionFlag, item.data, item.head.key_tag, nullptr) != QV_OK)
                    status = QV_ERR_NO_MEMORY;
            });
        };
        if (&source != this) {
            addAll(source.recordsIn(source.first_), 0);
            addAll(source.recordsIn(source.second_), QV_MKN_SECOND_SECTION);
        }
        return status;
    }

    qv_data_ref prepareFirstSection() { return finishHead(first_.used); }

    qv_data_ref prepareBothSections()
    {
        const std::size_t gap = first_.capacity - first_.used;
        if (gap >= kItemHeadSize) {
            moveSecondSection(first_.capacity);
            const std::span<std::uint8_t> filler = area().subspan(first_.used, gap);
            std::ranges::fill(filler, 0);
            writeAt(filler, qv_mkn_item_head{static_cast<std::uint32_t>(gap)});
        } else {
            moveSecondSection(first_.used); // no room for a filler; the next record moves it back
        }
        return finishHead(second_.start + second_.used);
    }

private:
    struct Section {
        std::size_t start; ///< in the record area
        std::size_t capacity;
        std::size_t used = 0;
    };

    template <typename Head>
    static void writeAt(std::span<std::uint8_t> place, const Head& head)
    {
        std::memcpy(place.first(sizeof head).data(), &head, sizeof head);
    }

    static bool isNamed(const Item& item, qv_mkn_dfid format, qv_mkn_dnid name)
    {
        return item.head.format == format && item.head.name == static_cast<std::uint16_t>(name);
    }

    std::span<std::uint8_t> area() { return std::span(blob_).subspan(kBlobHeadSize); }
    Bytes recordsIn(const Section& section) const
    {
        return Bytes(blob_).subspan(kBlobHeadSize + section.start, section.used);
    }
    Section& sectionFor(qv_mkn_dnid name) { return (name & QV_MKN_SECOND_SECTION) != 0 ? second_ : first_; }

    void moveSecondSection(std::size_t start)
    {
        if (start != second_.start)
            std::memmove(area().data() + start, area().data() + second_.start, second_.used);
        second_.start = start;
    }

    qv_data_ref finishHead(std::size_t recordBytes)
    {
        auto head = ByteReader(blob_).read<qv_mkn_blob_head>();
        head.size = static_cast<std::uint32_t>(kBlobHeadSize + recordBytes);
        head.checksum = byteSum(area().first(recordBytes));
        writeAt(blob_, head);
        return {blob_.data(), head.size};
    }

    std::vector<std::uint8_t> blob_;
    Section first_;
    Section second_;
};

qv_status tuning::Makernote::write(qv_mkn_dfid format, qv_mkn_dnid name, Bytes data, OtherSizes otherSizes) const
{
    if (!store_)
        return QV_ERR_ARGUMENT;
    if (otherSizes == OtherSizes::Drop)
        store_->dropOtherSizes(format, name, data.size());
    const char* key = scrambles_ ? key_ : nullptr;
    return store_->add(format, name, data, keyTag(key), key);
}

qv_mkn_buffer* qv_mkn_init(uint32_t creator, uint32_t size1, uint32_t size2)
{
    return guardedOr(nullptr, [&] { return new qv_mkn_buffer(creator, size1, size2); });
}

qv_mkn_buffer* qv_mknt_to_mkn(const qv_data_ref* blob)
{
    if (bytesOf(blob).size() < kBlobHeadSize)
        return nullptr;
    return guardedOr(nullptr, [&] { return new qv_mkn_buffer(bytesOf(blob)); });
}

void qv_mkn_uninit(qv_mkn_buffer* store)
{
    delete store;
}

qv_status qv_mkn_enable(qv_mkn_buffer* store, uint8_t enabled)
{
    if (!store)
        return QV_ERR_ARGUMENT;
    store->enabled = enabled != 0;
    return QV_OK;
}

qv_status qv_mkn_reset(qv_mkn_buffer* store)
{
    if (!store)
        return QV_ERR_ARGUMENT;
    store->reset();
    return QV_OK;
}

qv_status qv_mkn_add_record(qv_mkn_buffer* store, qv_mkn_dfid format, qv_mkn_dnid name, const void* data,
                            uint32_t count, const char* key)
{
    if (store && !store->enabled)
        return QV_OK;
    if (!store || !data)
        return QV_ERR_ARGUMENT;
    const std::uint64_t size = std::uint64_t{count} * elementSize(format);
    if (size > INT32_MAX)
        return QV_ERR_NO_MEMORY;
    return store->add(format, name, bytesAt(data, static_cast<std::size_t>(size)), keyTag(key), key);
}

qv_data_ref qv_mkn_prepare(qv_mkn_buffer* store, int32_t mode)
{
    if (!store)
        return {};
    return mode == QV_MKN_SECOND_SECTION ? store->prepareBothSections() : store->prepareFirstSection();
}

qv_status qv_mkn_merge(qv_mkn_buffer* destination, const qv_mkn_buffer* source)
{
    return destination && source ? destination->merge(*source) : QV_ERR_ARGUMENT;
}
