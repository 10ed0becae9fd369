/*
 * Turns NVM content into one byte image with a CRC and hands it out through a C interface.
 * serialise() appends the sections in a fixed order to an ImageWriter, which closes them with the
 * CRC. The result is zero-padded to paddedSize() and copied into malloc memory, which the caller
 * owns until qv_nvm_binary_delete() frees it.
 */
#include <qv/nvm.h>

#include "common/status.h"
#include "tuning/crc16.h"
#include "tuning/nvm_grid.h"

#include <cstdlib>

namespace qv::tuning {
namespace {

constexpr std::uint8_t kVersionMajor = 1;
constexpr std::uint8_t kVersionMinor = 1;

class ImageWriter {
public:
    void put(std::initializer_list<std::uint8_t> values) { image_.insert(image_.end(), values); }

    void putArray(const void* array, std::size_t size)
    {
        const Bytes bytes = bytesAt(array, size);
        // A span of another length is refused: a short section would shift all that follow it.
        if (bytes.size() != size)
            throw Error(QV_ERR_ARGUMENT);
        for (const std::uint8_t byte : bytes)
            image_.push_back(byte);
    }

    std::vector<std::uint8_t> finish()
    {
        // Taken before the CRC itself is appended, so it covers the sections alone. Moving the
        // buffer out afterwards leaves the writer spent.
        const std::uint16_t crc = crc16(image_);
        putArray(&crc, sizeof crc);
        return std::move(image_);
    }

private:
    std::vector<std::uint8_t> image_;
};

/// 0 when there are no grids.
std::size_t gridNodes(const qv_nvm_content& nvm)
{
    return nvm.shading ? std::size_t{nvm.grid_width} * nvm.grid_height : 0;
}

std::vector<std::uint8_t> serialise(const qv_nvm_content& nvm)
{
    ImageWriter out;
    out.put({kVersionMajor, kVersionMinor, nvm.orientation_count, nvm.reserved, nvm.actuator_bits});
    for (const void* array : {nvm.focus_near, nvm.focus_far, nvm.focus_start, nvm.focus_end})
        out.putArray(array, sizeof(std::int16_t) * nvm.orientation_count);
    out.put({nvm.light_count});
    out.putArray(nvm.light_x, nvm.light_count);
    out.putArray(nvm.light_y, nvm.light_count);
    out.put({nvm.grid_width, nvm.grid_height});
    // Without grids the span is empty and the bit depths are left out too, though width and height
    // are still written.
    for (const qv_nvm_shading& light : std::span(nvm.shading, gridNodes(nvm) > 0 ? nvm.light_count : 0)) {
        out.put({light.bit_depth});
        for (const void* grid : light.channels)
            out.putArray(grid, gridNodes(nvm) * NvmGrid::valueSize(light.bit_depth));
    }
    for (const void* array : nvm.sensitivities)
        out.putArray(array, sizeof(std::uint16_t) * nvm.light_count);
    return out.finish();
}

/// The size that callers are told: it allows two bytes for every grid value and bit depth.
std::size_t paddedSize(const qv_nvm_content& nvm)
{
    const std::size_t grids = gridNodes(nvm) > 0 ? 2 * (4 * gridNodes(nvm) + 1) * nvm.light_count : 0;
    // Ten bytes are fixed: 5 of head, 1 light count, 2 grid dimensions, 2 of CRC. Each light adds
    // 2 coordinates and 8 bytes of sensitivities, so 3 lights without orientations or grids take
    // 10 * 4 = 40.
    return 8u * nvm.orientation_count + 10u * (nvm.light_count + 1u) + grids;
}

} // namespace
} // namespace qv::tuning

using namespace qv;
using namespace qv::tuning;

qv_data_ref* qv_nvm_binary_create(const qv_nvm_content* content)
{
    return guardedOr(nullptr, [&]() -> qv_data_ref* {
        if (!content)
            return nullptr;
        std::vector<std::uint8_t> bytes = serialise(*content);
        // The padding lands after the CRC, which does not cover it.
        bytes.resize(paddedSize(*content));

        void* data = std::malloc(bytes.size());
        auto* image = static_cast<qv_data_ref*>(std::malloc(sizeof(qv_data_ref)));
        if (!data || !image) {
            std::free(data);
            std::free(image);
            return nullptr;
        }
        *image = {std::memcpy(data, bytes.data(), bytes.size()), static_cast<std::uint32_t>(bytes.size())};
        return image;
    });
}

void qv_nvm_binary_delete(qv_data_ref* image)
{
    // The data pointer lives inside the image, so it has to be released first.
    if (image)
        std::free(image->data);
    std::free(image);
}
