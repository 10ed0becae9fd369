// How a library writes to the makernote store that it was given. Nothing here allocates.
//
//     makernote.add(QV_MKN_FMT_F32, kWhitePoint, std::array{red, blue});
//     makernote.scrambled().add(QV_MKN_FMT_TEXT, kVersion, std::string_view("1.0"));
//     makernote.replace(QV_MKN_FMT_U8, kGrid | QV_MKN_SECOND_SECTION, cells);
#pragma once

#include "common/byte_reader.h"

#include <qv/mkn.h>

#include <iterator>

namespace qv::tuning {

/// The libraries' keys, which are the CMake settings QV_AIQ_MAKERNOTE_KEY and QV_ISP_MAKERNOTE_KEY.
const char* aiqMakernoteKey();
const char* ispMakernoteKey();

/// A borrowed store and key; cheap to copy. Without a store, records are dropped.
class Makernote {
public:
    Makernote() = default;
    explicit Makernote(qv_mkn_buffer* store, const char* key = nullptr) : store_(store), key_(key) {}

    /// Whether there is a store, and so any point in preparing a record.
    explicit operator bool() const { return store_ != nullptr; }

    /// Records are written in the clear, except through the copy that this returns.
    Makernote scrambled() const
    {
        Makernote copy = *this;
        copy.scrambles_ = true;
        return copy;
    }

    /// As qv_mkn_add_record. `data` is a number, a struct with a pinned layout, or a contiguous range of either.
    template <typename Data>
    qv_status add(qv_mkn_dfid format, qv_mkn_dnid name, const Data& data) const
    {
        return write(format, name, asBytes(data), OtherSizes::Keep);
    }

    /// For a record whose size can change: also drops those of the same format and name that have another size.
    template <typename Data>
    qv_status replace(qv_mkn_dfid format, qv_mkn_dnid name, const Data& data) const
    {
        return write(format, name, asBytes(data), OtherSizes::Drop);
    }

private:
    enum class OtherSizes { Keep, Drop };

    template <typename Data>
    static Bytes asBytes(const Data& data)
    {
        if constexpr (requires { std::data(data); }) {
            static_assert(std::is_trivially_copyable_v<std::remove_pointer_t<decltype(std::data(data))>>);
            return bytesAt(std::data(data), std::size(data) * sizeof(*std::data(data)));
        } else {
            static_assert(std::is_trivially_copyable_v<Data> && !std::is_pointer_v<Data>);
            return bytesAt(&data, sizeof data);
        }
    }

    qv_status write(qv_mkn_dfid format, qv_mkn_dnid name, Bytes data, OtherSizes otherSizes) const;

    qv_mkn_buffer* store_ = nullptr;
    const char* key_ = nullptr;
    bool scrambles_ = false;
};

} // namespace qv::tuning
