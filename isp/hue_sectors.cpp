/*
 * Builds one 2 x 2 matrix per hue sector and stores them with a common shift. The table for the
 * light comes first, then the chosen effects are multiplied on in the order of kEffects, then the
 * user's hue turns the result. The work is done in floats, and the fixed-point scale is chosen at
 * the end, once the largest entry is known.
 */
#include "isp/hue_sectors.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

namespace qv::isp {
namespace {

using Matrix = std::array<float, 4>;
using Sectors = std::array<Matrix, kHueSectorCount>;

constexpr int kOneQ13 = 8192;

/// The identity, but for a run of sectors from `first` on, which may go round past the last.
constexpr HueMatricesQ13 hueMatrices(std::size_t first, std::initializer_list<std::array<std::int16_t, 4>> run)
{
    HueMatricesQ13 matrices{};
    matrices.fill({kOneQ13, 0, 0, kOneQ13});
    // A run of five from sector 12 fills sectors 12 to 15 and then 0.
    for (const auto& matrix : run)
        matrices[first++ % kHueSectorCount] = matrix;
    return matrices;
}

// matricesForLight hands this out by reference, so it must have static storage.
constexpr HueMatricesQ13 kUnchanged = hueMatrices(0, {});

struct Effect {
    qv_isp_2_2_effect bit;
    std::uint16_t tableKind;
    HueMatricesQ13 builtIn;
};

// clang-format off
constexpr std::array<Effect, 5> kEffects{{
    {QV_ISP_EFFECT_SKY_BLUE, 1, hueMatrices(12, {
        {9728, 0, -3072, 8192}, {12800, 1536, -3072, 8192}, {11264, 0, 0, 11264}, {9728, -3072, 0, 11264},
        {9728, -3072, 0, 8192}})},
    {QV_ISP_EFFECT_GRASS_GREEN, 2, hueMatrices(7, {
        {10240, 4096, 0, 8192}, {10240, 4096, 0, 12288}, {12288, 0, 0, 12288}, {14336, -2048, 4096, 8192},
        {10240, 0, 4096, 8192}})},
    {QV_ISP_EFFECT_SKIN_WHITEN_LOW, 3, hueMatrices(4, {
        {7168, 0, 2048, 8192}, {5120, -1024, 2048, 8192}, {8192, 2048, -1024, 5120}, {8192, 2048, 0, 7168}})},
    {QV_ISP_EFFECT_SKIN_WHITEN_MEDIUM, 4, hueMatrices(4, {
        {5120, 0, 6144, 8192}, {3072, -1024, 2048, 6144}, {6144, 2048, -1024, 3072}, {8192, 6144, 0, 5120}})},
    {QV_ISP_EFFECT_SKIN_WHITEN_HIGH, 5, hueMatrices(4, {
        {4096, 0, 8192, 8192}, {0, -2048, 4096, 6144}, {6144, 4096, -2048, 0}, {8192, 8192, 0, 4096}})},
}};
// clang-format on

/// A still takes the table nearest to its colour temperature. A stream takes the one for 0 K, so that hues never jump.
const HueMatricesQ13& matricesForLight(std::span<const HueTable> tables, const qv_isp_2_2_frame_input& input)
{
    const bool still = input.frame_kind == QV_AIQ_FRAME_STILL;
    const int cct = still && input.awb_output ? static_cast<std::uint16_t>(input.awb_output->cct) : 0;
    const HueTable* nearest = nullptr;
    for (const HueTable& table : tables) {
        // A stream passes over tables for other temperatures even when there is none for 0 K, and
        // then gets kUnchanged.
        if (table.kind != HueTable::kForLight || (!still && table.cct != 0))
            continue;
        // The strict comparison keeps the first of two equally near tables: at 4000 K, whichever
        // of 3000 and 5000 is listed first.
        if (!nearest || std::abs(table.cct - cct) < std::abs(nearest->cct - cct))
            nearest = &table;
    }
    return nearest ? nearest->matrices : kUnchanged;
}

const HueMatricesQ13& matricesForEffect(std::span<const HueTable> tables, const Effect& effect)
{
    // The search runs from the back, so the last table of a kind wins, unlike the tables for the
    // light.
    const auto tuned = std::find_if(tables.rbegin(), tables.rend(),
                                    [&](const HueTable& table) { return table.kind == effect.tableKind; });
    return tuned != tables.rend() ? tuned->matrices : effect.builtIn;
}

Sectors toFloat(const HueMatricesQ13& matrices)
{
    Sectors sectors{};
    for (std::size_t sector = 0; sector < kHueSectorCount; ++sector)
        for (std::size_t i = 0; i < 4; ++i)
            sectors[sector][i] = static_cast<float>(matrices[sector][i]) / kOneQ13;
    return sectors;
}

Matrix product(const Matrix& left, const Matrix& right)
{
    return {left[0] * right[0] + left[1] * right[2], left[0] * right[1] + left[1] * right[3],
            left[2] * right[0] + left[3] * right[2], left[2] * right[1] + left[3] * right[3]};
}

void rotate(Sectors& sectors, std::int8_t hue)
{
    constexpr float kHalfTurn = 3.1416f;
    constexpr float kLimit = 3.999f;
    // The two divisors make -128 and 127 both half a turn. Hue -64 is a quarter turn, which takes
    // an unchanged sector's (Cb, Cr) to about (Cr, -Cb).
    const double angle = static_cast<float>(hue) / (hue < 0 ? 128.0f : 127.0f) * kHalfTurn;
    const auto cosine = static_cast<float>(std::cos(angle));
    const auto sine = static_cast<float>(std::sin(angle));
    for (Matrix& matrix : sectors) {
        matrix = product({cosine, -sine, sine, cosine}, matrix);
        for (float& entry : matrix)
            entry = std::clamp(entry, -kLimit, kLimit);
    }
}

void store(Blocks& blocks, Sectors sectors)
{
    constexpr float kLargestEntry = kOneQ13 - 1;
    // One shift serves all sectors, so a single large entry costs the others precision. A largest
    // entry of 2.5 gives a shift of 2, so 1.0 is stored as 8192 >> 2 = 2048 and 2.5 as 5120. The
    // clamp to 8191 keeps the shift at 13 or less, where the scale is still 1 and not 0.
    std::uint32_t largest = 0;
    for (Matrix& matrix : sectors)
        for (float& entry : matrix) {
            entry = std::clamp(entry, -kLargestEntry, kLargestEntry);
            largest = std::max(largest, saturate<std::uint32_t>(std::abs(entry)));
        }
    blocks.hueSectorShift = static_cast<std::uint8_t>(std::bit_width(largest));
    const auto one = static_cast<float>(kOneQ13 >> blocks.hueSectorShift);
    for (std::size_t sector = 0; sector < kHueSectorCount; ++sector)
        for (std::size_t i = 0; i < 4; ++i)
            blocks.hueSectors.matrices[sector][i] = saturate<std::int16_t>(sectors[sector][i] * one);
}

} // namespace

void setHueSectors(Blocks& blocks, std::span<const HueTable> tables, const qv_isp_2_2_frame_input& input)
{
    Sectors sectors = toFloat(matricesForLight(tables, input));
    for (const Effect& effect : kEffects) {
        if (!(input.effects & effect.bit))
            continue;
        const Sectors change = toFloat(matricesForEffect(tables, effect));
        // The effect's matrix goes on the left, so it acts after what is there already. Matrix
        // products do not commute: swapping the operands or reordering kEffects can change the
        // colours.
        std::transform(change.begin(), change.end(), sectors.begin(), sectors.begin(), product);
    }
    // Hue 0 skips the rotation and with it the clamp to 3.999.
    if (input.hue != 0)
        rotate(sectors, input.hue);
    store(blocks, sectors);
}

} // namespace qv::isp
