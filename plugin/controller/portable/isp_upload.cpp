#include "plugin/controller/portable/isp_upload.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace qv::plugin {
namespace {

/// Where one block of the parameter table lies in the record.
struct Place {
    std::size_t tableIndex;
    std::size_t offset;
    std::size_t size;

    constexpr std::size_t mark() const { return offset + size; }
};

#define QV_BLOCK(field) (offsetof(qv_isp_2_2_param_table, field) / sizeof(void*))

constexpr Place kStrength{QV_BLOCK(strength_block), 0x09C, 22};
constexpr Place kRedGamma{QV_BLOCK(gamma_curve), 0x141C, 520};
constexpr Place kPlaces[] = {
    {QV_BLOCK(wb_gain_block), 0x008, 20},
    {QV_BLOCK(yuv_conversion_block), 0x020, 40},
    {QV_BLOCK(gain_triple_a), 0x04C, 12},
    {QV_BLOCK(tuning_triple), 0x05A, 6},
    {QV_BLOCK(gain_quad), 0x062, 8},
    {QV_BLOCK(gain_octet_block), 0x06C, 26},
    {QV_BLOCK(gain_octet_u16), 0x088, 16},
    {QV_BLOCK(hue_sector_shift), 0x099, 1},
    kStrength,
    {QV_BLOCK(tuning_pair_high), 0x0B4, 2},
    {QV_BLOCK(tuning_pair_low), 0x0B8, 2},
    {QV_BLOCK(byte_pair_constant), 0x0BB, 2},
    {QV_BLOCK(black_level_block), 0x0C0, 24},
    {QV_BLOCK(gain_pair_wb_block), 0x0DC, 24},
    {QV_BLOCK(gain_quint_block), 0x0F8, 20},
    {QV_BLOCK(gain_triple_b), 0x110, 12},
    {QV_BLOCK(constant_triple), 0x120, 12},
    {QV_BLOCK(constant_pair), 0x12E, 4},
    {QV_BLOCK(reserved_b), 0x134, 272},
    {QV_BLOCK(sharpening_block), 0x248, 80},
    {QV_BLOCK(gain_single), 0x29A, 2},
    {QV_BLOCK(ccm_block), 0x2AC, 40},
    {QV_BLOCK(ycbcr_matrix_block), 0x2D8, 40},
    {QV_BLOCK(hue_sector_block), 0x302, 128},
    {QV_BLOCK(tone_curve_b), 0xB8C, 2052},
    {QV_BLOCK(reserved_d), 0x1394, 132},
    kRedGamma,
    {QV_BLOCK(gamma_curve) + 1, 0x1628, 520},
    {QV_BLOCK(gamma_curve) + 2, 0x1834, 520},
    {QV_BLOCK(reserved_f) + 4, 0x1A3E, 1664},
};

#undef QV_BLOCK

/// The red gamma curve once more, at 8 bits. It has no entry in the table.
constexpr Place kReducedGamma{0, 0x384, sizeof(qv_isp_2_2_tone_curve)};
constexpr std::size_t kGammaEntries = 257;

constexpr std::size_t kFirstBlock = offsetof(ADVCI_ISP_PARAMETERS, blocks);

bool hasUsableKnees(const qv_isp_2_2_strength& block, std::uint32_t bitDepth)
{
    const auto& knees = block.knees;
    const bool endsAtFullScale = bitDepth <= 16 && knees[3] == (1u << bitDepth) - 1;
    return knees[0] != 0 && std::ranges::adjacent_find(knees) == std::end(knees) && !endsAtFullScale;
}

qv_isp_2_2_tone_curve reduced(const qv_isp_2_2_gamma_curve& gamma)
{
    qv_isp_2_2_tone_curve curve{.flag = 1};
    for (std::size_t i = 0; i < kGammaEntries; ++i)
        curve.entries[i] = gamma.entries[i] >> 4;
    return curve;
}

} // namespace

void ADVCI_ISP_PARAMETERS::take(const qv_isp_2_2_param_table& table, std::uint32_t bitDepth)
{
    const auto store = [&](const Place& place, const void* block) {
        std::memcpy(&blocks[place.offset - kFirstBlock], block, place.size);
        blocks[place.mark() - kFirstBlock] = 1;
    };

    const auto entries = std::bit_cast<std::array<const void*, QV_ISP_PARAM_TABLE_WORDS>>(table);
    for (const Place& place : kPlaces) {
        const void* block = entries[place.tableIndex];
        if (!block || std::memcmp(&blocks[place.offset - kFirstBlock], block, place.size) == 0)
            continue;
        if (place.offset == kStrength.offset && !hasUsableKnees(*table.strength_block, bitDepth))
            continue;
        store(place, block);
        if (place.offset == kRedGamma.offset) {
            const qv_isp_2_2_tone_curve curve = reduced(*table.gamma_curve[0]);
            store(kReducedGamma, &curve);
        }
    }
}

bool ADVCI_ISP_PARAMETERS::needsUpload() const
{
    return flashState != QV_AIQ_FLASH_OFF ||
           std::ranges::any_of(kPlaces, [&](const Place& place) { return blocks[place.mark() - kFirstBlock] != 0; });
}

void ADVCI_ISP_PARAMETERS::clearMarks()
{
    for (const Place& place : kPlaces)
        blocks[place.mark() - kFirstBlock] = 0;
    blocks[kReducedGamma.mark() - kFirstBlock] = 0;
}

std::span<std::uint8_t> packShadingTable(const qv_isp_2_2_lens_shading& shading, std::vector<std::uint8_t>& storage)
{
    constexpr std::size_t kDisabledSize = 32;
    if (!shading.enabled) {
        storage.assign(kDisabledSize, 0);
        return storage;
    }

    constexpr std::size_t kHeadSize = offsetof(qv_isp_2_2_lens_shading, tables);
    const std::size_t planeSize = std::size_t{shading.grid_width} * shading.grid_height * sizeof(std::uint16_t);
    storage.resize(kHeadSize + std::size(shading.tables) * planeSize);
    std::uint8_t* next = std::copy_n(reinterpret_cast<const std::uint8_t*>(&shading), kHeadSize, storage.data());
    for (const std::uint16_t* plane : shading.tables)
        next = std::copy_n(reinterpret_cast<const std::uint8_t*>(plane), planeSize, next);
    return storage;
}

} // namespace qv::plugin
