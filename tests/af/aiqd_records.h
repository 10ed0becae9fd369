// Takes focus's records out of an aiqd blob, and puts them into a new one.
#pragma once

#include <qv/mkn.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace qv::test {

struct FocusRecords {
    using Blob = std::vector<std::uint8_t>;

    Blob header;
    Blob moves;
    Blob ends;

    bool operator==(const FocusRecords&) const = default;

    static FocusRecords of(Blob aiqd)
    {
        const qv_data_ref blob{aiqd.data(), static_cast<std::uint32_t>(aiqd.size())};
        const auto record = [&](std::uint16_t name) {
            qv_mkn_item_head request{0, QV_MKN_FMT_U8, 0, name};
            Blob bytes(qv_mkn_get_record(&blob, nullptr, &request, nullptr) == QV_OK ? request.size : 0);
            if (!bytes.empty())
                qv_mkn_get_record(&blob, nullptr, &request, bytes.data());
            return bytes;
        };
        return {record(4), record(2), record(3)};
    }

    Blob aiqd() const
    {
        const std::unique_ptr<qv_mkn_buffer, void (*)(qv_mkn_buffer*)> store(qv_mkn_init(0, 40'000, 0), qv_mkn_uninit);
        for (const auto& [name, bytes] : {std::pair{4u, &header}, std::pair{2u, &moves}, std::pair{3u, &ends}})
            qv_mkn_add_record(store.get(), QV_MKN_FMT_U8, name, bytes->data(),
                              static_cast<std::uint32_t>(bytes->size()), nullptr);
        const qv_data_ref blob = qv_mkn_prepare(store.get(), 0);
        const auto* first = static_cast<const std::uint8_t*>(blob.data);
        return {first, first + blob.size};
    }
};

} // namespace qv::test
