// Owners for what the tuning library's C functions return, and short ways to call them.
#pragma once

#include "sim/tuning/byte_writer.h"
#include "tuning/calibration_set.h"

#include <memory>
#include <string>

namespace qv::test {

template <auto Free>
struct FreeWith {
    void operator()(auto* object) const { Free(object); }
};

using Sections = std::unique_ptr<qv_cmc_sections, FreeWith<qv_cmc_parser_deinit>>;
using NvmContent = std::unique_ptr<qv_nvm_content, FreeWith<qv_nvm_deinit>>;
using NvmImage = std::unique_ptr<qv_data_ref, FreeWith<qv_nvm_binary_delete>>;
using Store = std::unique_ptr<qv_mkn_buffer, FreeWith<qv_mkn_uninit>>;

/// "01 ff 2a" as bytes.
inline sim::ByteVector hex(std::string digits)
{
    std::erase(digits, ' ');
    sim::ByteVector bytes;
    for (std::size_t i = 0; i < digits.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

inline qv_data_ref refTo(Bytes bytes)
{
    return {const_cast<std::uint8_t*>(bytes.data()), static_cast<std::uint32_t>(bytes.size())};
}

inline sim::ByteVector copyOf(const qv_data_ref& ref)
{
    return {bytesOf(&ref).begin(), bytesOf(&ref).end()};
}

inline Sections parseSections(Bytes aiqb)
{
    const qv_data_ref ref = refTo(aiqb);
    return Sections(qv_cmc_parser_init(&ref));
}

/// Null when the image is refused.
inline NvmContent parseNvm(Bytes image)
{
    const qv_data_ref ref = refTo(image);
    qv_nvm_content* content = nullptr;
    qv_nvm_parse(&ref, &content);
    return NvmContent(content);
}

/// Everything that the set was built from is freed by the time it is returned.
inline tuning::CalibrationSet calibrate(Bytes aiqb, Bytes nvm = {}, qv_mkn_buffer* store = nullptr)
{
    const NvmContent content = nvm.empty() ? nullptr : parseNvm(nvm);
    return tuning::buildCalibrationSet(aiqb, content.get(), parseSections(aiqb).get(), tuning::Makernote(store));
}

/// The elements of a makernote record; empty when there is none.
template <typename T>
std::vector<T> recordIn(const qv_data_ref& blob, qv_mkn_dfid format, std::uint16_t name, const char* key = nullptr)
{
    qv_mkn_item_head request{0, format, 0, name};
    if (qv_mkn_get_record(&blob, key, &request, nullptr) != QV_OK)
        return {};
    std::vector<T> elements((request.size + sizeof(T) - 1) / sizeof(T));
    qv_mkn_get_record(&blob, key, &request, elements.data());
    return elements;
}

} // namespace qv::test
