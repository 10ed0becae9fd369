#include <qv/nvm.h>

#include "tuning/crc16.h"
#include "tuning/nvm_grid.h"

#include <cstdio>
#include <memory>

namespace qv::tuning {
namespace {

/// Five bytes of head, the light count, the grid's size and the CRC.
constexpr std::size_t kSmallestImage = 10;

struct Refusal {
    qv_nvm_code code;
    const char* reason;
};

void require(bool condition, qv_nvm_code code, const char* reason)
{
    if (!condition)
        throw Refusal{code, reason};
}

/// Reads front to back, and counts the bytes that the image must have with those of its fixed fields included.
class ImageReader : public ByteReader {
public:
    using ByteReader::ByteReader;

    void expect(std::size_t moreBytes)
    {
        needed_ += moreBytes;
        tuning::require(needed_ <= size(), QV_NVM_ERR_DATA, "Not enough input data!");
    }

private:
    std::size_t needed_ = kSmallestImage;
};

/// The content, and the arrays that it points into.
class ParsedContent : public qv_nvm_content {
public:
    explicit ParsedContent(Bytes image) : qv_nvm_content{}
    {
        ImageReader reader(image);
        readHead(reader);
        readFocus(reader);
        readLights(reader);
        readShading(reader);
        readSensitivities(reader);
        const std::uint16_t expectedCrc = crc16(image.first(reader.position()));
        crc = reader.u16();
        require(crc == expectedCrc, QV_NVM_ERR_CRC, "CRC check failed!");
    }

private:
    template <typename T>
    const T* keepArray(ImageReader& reader, std::size_t count)
    {
        if (count == 0)
            return nullptr;
        const auto array = std::make_shared<std::vector<T>>(reader.readVector<T>(count));
        arrays_.push_back(array);
        return array->data();
    }

    void readHead(ImageReader& reader)
    {
        version_major = reader.u8();
        version_minor = reader.u8();
        orientation_count = reader.u8();
        reserved = reader.u8();
        actuator_bits = reader.u8();
        require(version_major > 0 && version_minor > 0, QV_NVM_ERR_VERSION, "Version!");
        require(orientation_count <= 3, QV_NVM_ERR_FOCUS, "Invalid AF orientation!");
        require(actuator_bits >= 8 && actuator_bits <= 16, QV_NVM_ERR_FOCUS, "Invalid VMC register bit depth!");
    }

    void readFocus(ImageReader& reader)
    {
        reader.expect(4 * sizeof(std::int16_t) * orientation_count);
        for (const std::int16_t** array : {&focus_near, &focus_far, &focus_start, &focus_end})
            *array = keepArray<std::int16_t>(reader, orientation_count);
        for (std::size_t i = 0; i < orientation_count; ++i) {
            const bool rises =
                focus_start[i] <= focus_far[i] && focus_far[i] < focus_near[i] && focus_near[i] <= focus_end[i];
            const bool falls =
                focus_start[i] >= focus_far[i] && focus_far[i] > focus_near[i] && focus_near[i] >= focus_end[i];
            require(rises || falls, QV_NVM_ERR_FOCUS, "Invalid AF calibration values!");
        }
    }

    void readLights(ImageReader& reader)
    {
        light_count = reader.u8();
        reader.expect(std::size_t{2} * light_count);
        light_x = keepArray<std::uint8_t>(reader, light_count);
        light_y = keepArray<std::uint8_t>(reader, light_count);
    }

    void readShading(ImageReader& reader)
    {
        grid_width = reader.u8();
        grid_height = reader.u8();
        if (light_count == 0 || grid_width == 0 || grid_height == 0)
            return;
        require(grid_width >= 7 && grid_width % 2 == 1 && grid_height >= 5 && grid_height % 2 == 1, QV_NVM_ERR_SHADING,
                "Invalid LSC width!");

        const std::size_t nodes = std::size_t{grid_width} * grid_height;
        shadings_.resize(light_count);
        shading = shadings_.data();
        for (qv_nvm_shading& light : shadings_) {
            light.bit_depth = reader.u8();
            const std::size_t valueSize = NvmGrid::valueSize(light.bit_depth);
            reader.expect(1 + 4 * nodes * valueSize);
            for (std::size_t channel = 0; channel < 4; ++channel) {
                if (valueSize == 2)
                    light.channels[channel] = keepArray<std::uint16_t>(reader, nodes);
                else
                    light.channels[channel] = keepArray<std::uint8_t>(reader, nodes);
                require(risesToCorners(NvmGrid(*this, light, channel)), QV_NVM_ERR_SHADING, "Invalid LSC gains!");
            }
        }
    }

    static bool risesToCorners(const NvmGrid& grid)
    {
        const std::size_t right = grid.width() - 1;
        const std::size_t bottom = grid.height() - 1;
        const std::uint16_t centre = grid.at(right / 2, bottom / 2);
        return grid.at(0, 0) > centre && grid.at(right, 0) > centre && grid.at(0, bottom) > centre &&
               grid.at(right, bottom) > centre;
    }

    void readSensitivities(ImageReader& reader)
    {
        constexpr double kFullScale = 1023;
        reader.expect(4 * sizeof(std::uint16_t) * light_count);
        for (const std::uint16_t*& channel : sensitivities) {
            channel = keepArray<std::uint16_t>(reader, light_count);
            for (const std::uint16_t value : std::span(channel, light_count)) {
                require(value >= 0.05 * kFullScale && value <= 0.95 * kFullScale, QV_NVM_ERR_WHITE_BALANCE,
                        "Invalid AWB sensitivities!");
            }
        }
    }

    std::vector<std::shared_ptr<void>> arrays_; ///< of several element types
    std::vector<qv_nvm_shading> shadings_;
};

qv_nvm_code report(const Refusal& refusal)
{
    std::fprintf(stderr, "QV NVM: ERROR: NVM: %s\n", refusal.reason);
    return refusal.code;
}

} // namespace
} // namespace qv::tuning

using namespace qv;
using namespace qv::tuning;

qv_nvm_code qv_nvm_parse(const qv_data_ref* image, qv_nvm_content** content)
{
    if (content)
        *content = nullptr;
    if (!image || !content) {
        std::fprintf(stderr, "QV NVM: ERROR: NVM: Invalid NVM ptr: %p\n", static_cast<void*>(nullptr));
        return QV_NVM_ERR_DATA;
    }
    if (bytesOf(image).size() < kSmallestImage) {
        std::fprintf(stderr, "QV NVM: ERROR: NVM: Invalid Data ptr: %p size: %u\n", image->data, image->size);
        return QV_NVM_ERR_DATA;
    }
    try {
        *content = new ParsedContent(bytesOf(image));
        return QV_NVM_OK;
    } catch (const Refusal& refusal) {
        return report(refusal);
    } catch (...) {
        return report({QV_NVM_ERR_MEMORY, "Not enough memory!"});
    }
}

void qv_nvm_deinit(qv_nvm_content* content)
{
    delete static_cast<ParsedContent*>(content);
}
