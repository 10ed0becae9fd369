/*
 * Computes the colour blocks of one frame from its white balance, its colour matrix and the chosen
 * effects. setColour is the entry for the gains and the two matrices: it works in floating point,
 * folds in the ISP's own input basis, and converts to fixed point at the end. saturationFactor and
 * scaledStrength stand apart from it and deal with how strongly colours are rendered. The
 * conversions share one idea: the largest value fixes a common shift, so that all values fit and
 * keep their proportions.
 */
#include "isp/colour.h"

#include "common/numeric.h"
#include "isp/level.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace qv::isp {
namespace {

using Matrix = std::array<float, 9>;

constexpr int kValueBits = 13;
constexpr float kLargestValue = (1 << kValueBits) - 1;
constexpr float kOneQ16 = 65536;

/// From the ISP's (a, b, c) to red, green and blue.
constexpr Matrix kIspBasis{1, -1, 1, 1, 1, 0, 1, -1, -1};

// Rows are luma, Cb and Cr; columns are red, green and blue. The chroma rows add up to 0 or nearly
// so, which keeps greys free of colour.
constexpr Matrix kYcbcr{9797 / 32768.0f,  19234 / 32768.0f, 3735 / 32768.0f,   -5538 / 32768.0f, -10846 / 32768.0f,
                        16384 / 32768.0f, 16384 / 32768.0f, -13730 / 32768.0f, -2655 / 32768.0f};

// Every row takes the first input alone, so the three outputs are equal.
constexpr Matrix kMonoCorrection{1, 0, 0, 1, 0, 0, 1, 0, 0};
constexpr Matrix kSepiaCorrection{0.7066173553466797f,  0.08812234550714493f,  0.3368643820285797f,
                                  0.5330663919448853f,  0.06894862651824951f,  0.2586279511451721f,
                                  0.23326405882835388f, 0.030622851103544235f, 0.11480434238910675f};

constexpr int kYuvFractionBits = 8;
constexpr qv_isp_2_2_matrix kMonoYuv{kYuvFractionBits, {255, 29, 120, 0, 0, 0, 0, 0, 0}};
constexpr qv_isp_2_2_matrix kSepiaYuv{kYuvFractionBits, {141, 18, 68, -40, -5, -19, 35, 4, 16}};
constexpr qv_isp_2_2_matrix kNegativeYuv{kYuvFractionBits, {255, 29, 120, 0, 374, 342, 0, 672, -301}};

Matrix product(const Matrix& left, const Matrix& right)
{
    Matrix result{};
    for (std::size_t row = 0; row < 9; row += 3)
        for (std::size_t column = 0; column < 3; ++column)
            result[row + column] =
                left[row] * right[column] + left[row + 1] * right[3 + column] + left[row + 2] * right[6 + column];
    return result;
}

/// The bits before the point of the largest entry.
int wholeBits(const Matrix& matrix)
{
    // The highest bit of the combined whole parts is that of the largest, so no maximum is needed.
    // Entries 0.5, 1.9 and -5.2 give 0 | 1 | 5 = 5, hence 3 bits; entries all below 1 give 0.
    std::uint32_t wholes = 0;
    for (const float entry : matrix)
        wholes |= saturate<std::uint32_t>(std::abs(entry));
    return static_cast<int>(std::bit_width(wholes));
}

qv_isp_2_2_matrix toFixedPoint(const Matrix& matrix, int fractionBits)
{
    qv_isp_2_2_matrix block{.fraction_bits = fractionBits};
    for (std::size_t i = 0; i < matrix.size(); ++i)
        block.entries[i] = saturate<std::int32_t>(matrix[i] * static_cast<float>(1 << fractionBits));
    return block;
}

/// The weakest gain is 1, so that clipped highlights stay white.
qv_isp_2_2_wb_gains whiteBalance(float redPerGreen, float bluePerGreen)
{
    // If either ratio is zero, negative, infinite or not a number, both are dropped, because
    // balancing just one channel would tint the picture.
    const auto usable = [](float ratio) { return ratio > 0 && std::isfinite(ratio); };
    if (!usable(redPerGreen) || !usable(bluePerGreen))
        redPerGreen = bluePerGreen = 1;
    const float strongest = std::max({1.0f, redPerGreen, bluePerGreen});
    const auto gainQ16 = [&](float ratio) {
        return static_cast<std::uint32_t>(saturate<std::int32_t>(strongest / ratio * kOneQ16));
    };
    const std::uint32_t red = gainQ16(redPerGreen);
    const std::uint32_t green = gainQ16(1);
    const std::uint32_t blue = gainQ16(bluePerGreen);
    // The shift brings the largest gain under 65536, and one shift for all keeps their ratios.
    // Ratios 0.5 and 0.8 give gains of 2, 1 and 1.25; the whole parts combine to 3, so the shift
    // is 2 and the entries are green 16384, red 32768 and blue 20480.
    const auto shift = static_cast<std::uint32_t>(std::bit_width((red | green | blue) >> 16));
    return {shift, {green >> shift, red >> shift, blue >> shift, green >> shift}};
}

qv_isp_2_2_matrix colourCorrection(Matrix correction, qv_isp_2_2_effect effects)
{
    // An effect replaces the measured correction entirely, and sepia wins when a monochrome effect
    // is set too.
    if (effects & QV_ISP_EFFECT_SEPIA)
        correction = kSepiaCorrection;
    else if (effects & (QV_ISP_EFFECT_MONO | QV_ISP_EFFECT_BLACK_AND_WHITE))
        correction = kMonoCorrection;

    Matrix fromIspBasis = product(correction, kIspBasis);
    // The limit of 8191 keeps the whole part within 13 bits, so the number of fraction bits below
    // cannot go negative. A largest entry between 1 and 2 leaves 12.
    for (float& entry : fromIspBasis)
        entry = std::clamp(entry, -kLargestValue, kLargestValue);
    return toFixedPoint(fromIspBasis, kValueBits - wholeBits(fromIspBasis));
}

void setYuvConversion(qv_isp_2_2_matrix& block, const Matrix& correction, qv_isp_2_2_effect effects)
{
    constexpr int kMostWholeBits = 6;
    // The first matching effect wins. With no match and a correction entry of 64 or more, the
    // block keeps the value it came with.
    if (effects & QV_ISP_EFFECT_NEGATIVE) {
        block = kNegativeYuv;
    } else if (effects & QV_ISP_EFFECT_SEPIA) {
        block = kSepiaYuv;
    } else if (effects & QV_ISP_EFFECT_MONO) {
        block = kMonoYuv;
    } else if (const int bits = wholeBits(correction); bits <= kMostWholeBits) {
        // The correction enters the product with the precision of a signed 16-bit number.
        const auto one = static_cast<float>(32768 >> bits);
        // With one whole bit the step is 1 / 16384, so 1.3 becomes 21299 / 16384.
        Matrix coarse = correction;
        for (float& entry : coarse)
            entry = std::trunc(entry * one) / one;
        block = toFixedPoint(product(product(kYcbcr, coarse), kIspBasis), kYuvFractionBits);
    }
}

} // namespace

float saturationFactor(const qv_isp_2_2_frame_input& input)
{
    float factor = input.pa_output && input.pa_output->brightness_factor > 0 ? input.pa_output->brightness_factor : 1;
    // The distance is taken off after the two factors are multiplied, and the result stops at 0.
    // Vivid then scales what is left: 1.2 less a distance of 0.2 is 1, or 1.5 with vivid.
    factor *= kNothingToFivefold(input.saturation);
    if (input.awb_output && input.awb_output->distance > 0)
        factor = std::max(factor - input.awb_output->distance, 0.0f);
    return input.effects & QV_ISP_EFFECT_VIVID ? factor * 1.5f : factor;
}

qv_isp_2_2_strength scaledStrength(const qv_isp_2_2_strength& tuned, float saturation)
{
    const auto scaled = [&](std::uint16_t gain) {
        return saturate<std::uint32_t>(static_cast<float>(gain) * saturation);
    };
    // The largest scaled gain sets one shift for all, so that each fits in 13 bits, and the
    // exponent takes up the shift. A gain of 4096 at saturation 2.5 is 10240, which becomes 5120
    // with the exponent raised by 1.
    const std::uint32_t largest = scaled(*std::max_element(std::begin(tuned.gains), std::end(tuned.gains)));
    const auto shift = static_cast<int>(std::bit_width(largest >> kValueBits));

    qv_isp_2_2_strength strength = tuned;
    for (std::uint16_t& gain : strength.gains)
        gain = static_cast<std::uint16_t>(scaled(gain) >> shift);
    strength.exponent = saturate<std::uint16_t>(tuned.exponent + shift);
    return strength;
}

void setColour(Blocks& blocks, const qv_isp_2_2_frame_input& input)
{
    // With any of these missing, all three blocks keep their values, so gains and matrices never
    // come from different sources within a call.
    if (!input.awb_output || !input.pa_output || !input.pa_output->color_matrix)
        return;
    Matrix correction{};
    std::copy_n(input.pa_output->color_matrix, correction.size(), correction.begin());

    blocks.wbGains = whiteBalance(input.awb_output->preferred_r_per_g, input.awb_output->preferred_b_per_g);
    blocks.colourCorrection = colourCorrection(correction, input.effects);
    // Takes the plain correction, not the block computed above, because it applies the ISP basis
    // itself.
    setYuvConversion(blocks.yuvConversion, correction, input.effects);
}

} // namespace qv::isp
