/*
 * Fills the noise and sharpening blocks of one frame. The exposure gives a sensor gain, the gain
 * picks interpolated values from the tuning's tables, the user's levels scale some of them, and
 * the results go into the block fields. The input's modes decide whether a group of blocks is set
 * or switched off. A kind that the tuning lacks leaves its block as it was, so the blocks must
 * hold their defaults beforehand.
 */
#include "isp/filters.h"

#include "isp/level.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace qv::isp {
namespace {

constexpr int kValueBits = 13;
constexpr std::int32_t kLargestValue = (1 << kValueBits) - 1;

// The product of both gains in Q8: digital 1.5 and analog 2 give 768. Without an exposure, or with
// either gain below 1, the gain counts as 1, which is 256.
std::uint16_t sensorGainQ8(const qv_aiq_exposure* exposure)
{
    if (exposure && exposure->analog_gain >= 1 && exposure->digital_gain >= 1)
        return saturate<std::uint16_t>(exposure->digital_gain * exposure->analog_gain * 256);
    return 256;
}

/// At level 0 the tuning's value passes untouched, even above the limit.
std::int32_t scaled(std::int32_t value, LevelScale scale, std::int8_t level, std::int32_t limit = INT32_MAX)
{
    // The limit applies to scaled values alone. With kFifthToFivefold and a limit of 8191, a value
    // of 9000 stays 9000 at level 0, but at level 1 it becomes 9283 and is cut to 8191.
    return level == 0 ? value : std::min(saturate<std::int32_t>(static_cast<float>(value) * scale(level)), limit);
}

// The work of a single frame. It keeps references, so the blocks and the tuning must outlive it;
// the gain is computed once for all lookups.
class Filters {
public:
    Filters(Blocks& blocks, const FrameTuning& tuning, const qv_isp_2_2_frame_input& input)
        : blocks_(blocks), tuning_(tuning), gainQ8_(sensorGainQ8(input.exposure)),
          denoiseLevel_(static_cast<std::int8_t>(input.denoise_level)),
          sharpenLevel_(static_cast<std::int8_t>(input.sharpen_level))
    {
    }

    void setUnswitched();
    void setBasicDenoise();
    void switchOffBasicDenoise();
    void setFullDenoise();
    void switchOffFullDenoise() { blocks_.gainQuint = {}; }
    void setSharpening();
    void switchOffSharpening();

private:
    // The result is a copy, which the callers may scale without touching the tuning. It is empty
    // both when the kind is absent and when its table has no entries.
    template <std::size_t Count>
    std::optional<typename GainTable<Count>::Values> lookUp(std::optional<GainTable<Count>> TuningSet::*kind) const
    {
        const GainTable<Count>* table = tuning_.find(kind);
        return table ? table->at(gainQ8_) : std::nullopt;
    }

    void setDenoiseOctet(const DenoiseOctetTable& octet);
    void setSharpenOctet(const SharpenOctetTable& octet);

    Blocks& blocks_;
    const FrameTuning& tuning_;
    std::uint16_t gainQ8_;
    std::int8_t denoiseLevel_;
    std::int8_t sharpenLevel_;
};

void Filters::setUnswitched()
{
    if (const auto values = lookUp(&TuningSet::gainPair))
        std::copy(values->begin(), values->end(), blocks_.gainPair.values);
    if (const auto* triple = tuning_.find(&TuningSet::tuningTriple))
        blocks_.tuningTriple = *triple;
    if (const auto* pair = tuning_.find(&TuningSet::tuningPair)) {
        blocks_.tuningPairLow = pair->low;
        blocks_.tuningPairHigh = pair->high;
    }
    if (const auto* limits = tuning_.find(&TuningSet::sharpeningLimits)) {
        blocks_.sharpening.limits[0] = blocks_.sharpening.limits[2] = limits->outer;
        blocks_.sharpening.limits[1] = limits->middle;
    }
}

void Filters::setBasicDenoise()
{
    if (const auto* octet = tuning_.find(&TuningSet::denoiseOctet))
        setDenoiseOctet(*octet);
    // The quad is switched by the denoise mode but scaled by the sharpening level, so it depends
    // on both settings.
    if (const auto values = lookUp(&TuningSet::gainQuad))
        for (std::size_t i = 0; i < values->size(); ++i)
            blocks_.gainQuad.values[i] =
                saturate<std::uint16_t>(scaled((*values)[i], kFifthToFivefold, sharpenLevel_, kLargestValue));
    if (auto values = lookUp(&TuningSet::gainTripleA)) {
        values->front() = scaled(values->front(), kFifthToFivefold, denoiseLevel_);
        std::copy(values->begin(), values->end(), blocks_.gainTripleA.values);
    }
    if (const auto values = lookUp(&TuningSet::gainSingle))
        blocks_.gainSingle = saturate<std::uint16_t>(values->front());
}

void Filters::switchOffBasicDenoise()
{
    blocks_.denoiseOctet = {};
    blocks_.gainQuad = {};
    blocks_.gainTripleA.values[0] = 65535;
    blocks_.gainTripleA.values[2] = 0;
    blocks_.gainSingle = 0;
}

void Filters::setDenoiseOctet(const DenoiseOctetTable& octet)
{
    const auto values = octet.table.at(gainQ8_);
    if (!values)
        return;
    // One iterator runs through both loops, so the table must list the plain values first and the
    // sensitivities after them. The sensitivities fall as the level rises: 2000 becomes about 400
    // at level 127, while at -128 it becomes 10000 and is cut to 8191.
    auto value = values->begin();
    for (std::uint16_t& field : blocks_.denoiseOctet.values)
        field = saturate<std::uint16_t>(*value++ * octet.leadingFactor);
    for (std::uint16_t& field : blocks_.denoiseOctet.sensitivities)
        field = saturate<std::uint16_t>(scaled(*value++, kFivefoldToFifth, denoiseLevel_, kLargestValue));
}

void Filters::setFullDenoise()
{
    const auto values = lookUp(&TuningSet::gainQuint);
    if (!values)
        return;
    // The strengths come first in the table; the values after them are copied unscaled.
    auto value = values->begin();
    for (std::uint32_t& field : blocks_.gainQuint.strengths)
        field = scaled(*value++, kFifthToFivefold, denoiseLevel_, 65535);
    std::copy(value, values->end(), blocks_.gainQuint.values);
}

void Filters::setSharpening()
{
    if (auto values = lookUp(&TuningSet::gainTripleB)) {
        // At level 127 the first value triples and the last doubles; the middle one does not
        // follow the level.
        values->front() = scaled(values->front(), kThirdToThreefold, sharpenLevel_);
        values->back() = scaled(values->back(), kHalfToDouble, sharpenLevel_);
        std::copy(values->begin(), values->end(), blocks_.gainTripleB.values);
    }
    if (const auto* octet = tuning_.find(&TuningSet::sharpenOctet))
        setSharpenOctet(*octet);
}

void Filters::switchOffSharpening()
{
    blocks_.gainTripleB.values[0] = blocks_.gainTripleB.values[2] = 0;
    blocks_.sharpenOctet = {.upper_limits = {8191, 8191}, .lower_limits = {-8192, -8192}};
}

void Filters::setSharpenOctet(const SharpenOctetTable& octet)
{
    using Octet = SharpenOctetTable;
    const auto found = octet.table.at(gainQ8_);
    if (!found)
        return;
    auto values = *found;
    for (std::size_t i = Octet::kStrengths; i < Octet::kUpperLimits; ++i)
        values[i] = scaled(values[i], kFifthToFivefold, sharpenLevel_);

    // The fields share one exponent, so the largest magnitude, taken after the scaling above,
    // decides the shift for the whole octet. For 20000, 20000 >> 13 is 2, whose bit width is 2, so
    // the value is stored as 5000 and the exponent rises by 2. Up to 8191 nothing is shifted.
    std::uint32_t largest = 0;
    for (const std::int32_t value : values)
        largest = std::max(largest, static_cast<std::uint32_t>(std::abs(value)));
    const auto shift = static_cast<int>(std::bit_width(largest >> kValueBits));

    qv_isp_2_2_gain_octet& block = blocks_.sharpenOctet;
    block.exponent = saturate<std::uint8_t>(octet.exponent + shift);
    const auto store = [&](std::span<std::uint16_t> fields, std::size_t first) {
        for (std::uint16_t& field : fields)
            field = saturate<std::uint16_t>(values[first++] >> shift);
    };
    store(block.strengths, Octet::kStrengths);
    store(block.upper_limits, Octet::kUpperLimits);
    store(block.thresholds, Octet::kThresholds);
    // The shift rounds towards minus infinity, so -5 >> 1 is -3. A positive lower limit becomes 0.
    for (std::size_t i = 0; i < std::size(block.lower_limits); ++i)
        block.lower_limits[i] = saturate<std::int16_t>(std::min(values[Octet::kLowerLimits + i] >> shift, 0));
}

} // namespace

void setFilters(Blocks& blocks, const FrameTuning& tuning, const qv_isp_2_2_frame_input& input)
{
    Filters filters(blocks, tuning, input);
    filters.setUnswitched();

    if (input.denoise_mode == QV_ISP_FILTER_OFF)
        filters.switchOffBasicDenoise();
    else
        filters.setBasicDenoise();

    // QV_ISP_FILTER_REDUCED keeps the basic denoising set above and drops the full one.
    if (input.denoise_mode == QV_ISP_FILTER_OFF || input.denoise_mode == QV_ISP_FILTER_REDUCED)
        filters.switchOffFullDenoise();
    else
        filters.setFullDenoise();

    if (input.sharpen_mode == QV_ISP_FILTER_OFF)
        filters.switchOffSharpening();
    else
        filters.setSharpening();
}

} // namespace qv::isp
