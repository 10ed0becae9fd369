// The parameter blocks of one frame. Every run starts from the defaults that stand here.
#pragma once

#include <qv/isp.h>

#include <array>
#include <cstdint>
#include <span>

namespace qv::isp {

// 256 steps plus the end point, so that a ramp over 256 reaches its top exactly at the last entry.
constexpr std::size_t kShortCurveLength = 257;

/// Entry i is i x numerator / denominator, up to `top`.
template <typename Curve>
constexpr Curve rampCurve(std::size_t numerator, std::size_t denominator, std::size_t top)
{
    Curve curve{.flag = 1};
    for (std::size_t i = 0; i < kShortCurveLength; ++i) {
        // Multiplying before dividing keeps the precision: 256 x 4095 / 256 is 4095, while
        // dividing first would give 15 x 256 = 3840. With 765, 257 and 255, entry 85 is 253 and
        // entry 86 is already 255, where the rest stay.
        const std::size_t value = i * numerator / denominator;
        curve.entries[i] = static_cast<std::uint16_t>(value < top ? value : top);
    }
    return curve;
}

constexpr qv_isp_2_2_hue_sectors unchangedHues()
{
    // Entries other than the two set below stay 0, so each matrix, read as 2 by 2, is a multiple
    // of the identity.
    qv_isp_2_2_hue_sectors sectors{};
    for (auto& matrix : sectors.matrices)
        matrix[0] = matrix[3] = 4096;
    return sectors;
}

// A new object is already a complete set, so a step that has no input can leave its blocks alone,
// as setColour does.
struct Blocks {
    // Colour
    qv_isp_2_2_wb_gains wbGains{2, {16384, 16384, 16384, 16384}};
    // The number of fraction bits comes first, then the entries. These are what setYuvConversion
    // computes for an identity correction: the luma weights add up to 32766 / 32768, which times
    // 256 is cut to 255.
    qv_isp_2_2_matrix yuvConversion{8, {255, 44, 47, 0, -169, -171, 0, -214, 148}};
    // Also an identity correction: with 12 fraction bits 4096 is 1, and the signs are those of
    // kIspBasis in colour.cpp.
    qv_isp_2_2_matrix colourCorrection{12, {4096, -4096, 4096, 4096, 4096, 0, 4096, -4096, -4096}};
    qv_isp_2_2_matrix ycbcrMatrix{13, {2449, 4809, 934, -1382, -2714, 4096, 4096, -3430, -666}};
    qv_isp_2_2_hue_sectors hueSectors = unchangedHues();
    std::uint8_t hueSectorShift = 1;
    qv_isp_2_2_strength strength{{4096, 4096, 4096, 4096, 4096, 4096}, 1, {1024, 2048, 6144, 7168}};

    // Curves
    qv_isp_2_2_gamma_curve gamma = rampCurve<qv_isp_2_2_gamma_curve>(4095, 256, 4095);
    qv_isp_2_2_tone_curve toneCurve = rampCurve<qv_isp_2_2_tone_curve>(765, 257, 255);
    qv_isp_2_2_tone_curve gainCurve{.flag = 1};

    // Sensor
    qv_isp_2_2_black_level blackLevel{};
    qv_isp_2_2_lens_shading lensShading{};
    bool hasLensShading = true; ///< false: the ISP is to keep the tables it has

    // Filters
    std::uint16_t gainSingle = 0;
    qv_isp_2_2_gain_pair_wb gainPair{{8192, 4096}, {16384, 16384, 16384, 16384}};
    qv_isp_2_2_gain_triple gainTripleA{{32768, 32, 32}};
    qv_isp_2_2_gain_triple gainTripleB{{8192, 256, 2048}};
    qv_isp_2_2_gain_quad gainQuad{{1000, 1000, 1000, 1000}};
    qv_isp_2_2_gain_quint gainQuint{{14336, 14336}, {512, 128, 128}};
    qv_isp_2_2_gain_octet_u16 denoiseOctet{{0, 0}, {100, 100, 100, 50, 50, 50}};
    qv_isp_2_2_gain_octet sharpenOctet{1, 0, {}, {4096, 4096, 4096, 4096}, {8191, 8191}, {-8192, -8192}};
    qv_isp_2_2_tuning_triple tuningTriple{{5461, 8191, 0}};
    std::uint16_t tuningPairLow = 0;
    std::uint16_t tuningPairHigh = 0;
    qv_isp_2_2_sharpening sharpening{{25559, 32768, 7209},
                                     {65024, 512, 65024},
                                     {-579, -3232, -7680, 22982, -7680, -3232, -579},
                                     {1027, 0, -9219, 16384, -9219, 1027}};

    // The same in every frame
    std::array<std::uint8_t, 2> bytePairConstant{0, 255};
    std::array<std::uint32_t, 3> constantTriple{0, 128, 128};
    std::array<std::uint16_t, 2> constantPair{19000, 19000};

    // The pointers lead into this object, so it must outlive the table and not be moved.
    qv_isp_2_2_param_table table() const;
};

} // namespace qv::isp
