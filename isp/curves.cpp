/*
 * Fills a frame's gamma, tone and gain curves by resampling source curves to the lengths of the
 * blocks. A GBCE output takes precedence over the tuning, which has a source for the gamma curve
 * alone. The effects work on the resampled entries, and the user's brightness and contrast come
 * last, on whatever the curves hold by then. The blocks must hold their defaults beforehand,
 * because a source that is absent or too short leaves its curve as it was.
 */
#include "isp/curves.h"

#include "isp/level.h"

#include <algorithm>
#include <cmath>

namespace qv::isp {
namespace {

using Curve = std::span<std::uint16_t>;
using SourceCurve = std::span<const std::uint16_t>;

constexpr std::uint32_t kOneQ10 = 1024;
constexpr std::uint16_t kGammaTop = 4095;
constexpr std::size_t kLongGammaLength = 256;

SourceCurve sourceCurve(const std::uint16_t* entries, std::uint32_t length)
{
    return entries ? SourceCurve(entries, length) : SourceCurve();
}

/// Linear interpolation. A source of fewer than two entries leaves the curve as it is.
void resample(SourceCurve source, Curve curve, std::uint32_t scaleQ10 = kOneQ10, std::uint16_t top = UINT16_MAX)
{
    if (source.size() < 2)
        return;
    const auto scale = [&](std::uint64_t value) {
        return static_cast<std::uint16_t>(std::min<std::uint64_t>((value * scaleQ10 + kOneQ10 / 2) / kOneQ10, top));
    };
    // The step is rounded down, which keeps left + 1 inside the source for the entries before the
    // last. From 3 entries to 5 it is 2 * 1024 / 4 = 512, so entry 1 lies half way between source
    // entries 0 and 1. The last entry has no right neighbour and is set after the loop.
    const std::uint64_t stepQ10 = std::uint64_t{source.size() - 1} * kOneQ10 / (curve.size() - 1);
    for (std::size_t i = 0; i + 1 < curve.size(); ++i) {
        const auto left = static_cast<std::size_t>(i * stepQ10 / kOneQ10);
        const auto weight = static_cast<std::uint32_t>(i * stepQ10 % kOneQ10);
        curve[i] = scale((source[left] * (kOneQ10 - weight) + source[left + 1] * weight + kOneQ10 / 2) / kOneQ10);
    }
    curve.back() = scale(source.back());
}

/// Stretches the source so that it ends at the top of the gamma curve's range.
void resampleToGamma(SourceCurve source, Curve gamma)
{
    constexpr std::uint32_t kScaleWithoutEndQ10 = 16379;
    const std::uint16_t end = source.empty() ? 0 : source.back();
    // A source that is empty or ends at 0 gives no ratio to divide by and takes the fixed scale.
    // One that ends at 1023 gets 4193280 / 1023 - 1 = 4098, which brings its last entry to 4094.
    resample(source, gamma, end == 0 ? kScaleWithoutEndQ10 : kGammaTop * kOneQ10 / end - 1, kGammaTop);
}

void applyEffects(Curve curve, const qv_isp_2_2_frame_input& input)
{
    if (input.effects & (QV_ISP_EFFECT_NEGATIVE | QV_ISP_EFFECT_INVERT_CURVES)) {
        const int end = curve.back();
        for (std::uint16_t& entry : curve)
            entry = saturate<std::uint16_t>(end - entry);
    }
    if (input.effects & QV_ISP_EFFECT_BLACK_AND_WHITE) {
        const float share = input.pa_output ? input.pa_output->mean_level : 1;
        const auto firstWhite = saturate<std::size_t>(static_cast<float>(curve.size()) * share);
        const std::uint16_t white = curve.back();
        for (std::size_t i = 0; i < curve.size(); ++i)
            curve[i] = i < firstWhite ? 0 : white;
    }
}

/// Brightness bends the whole curve by a power; contrast bends each half towards its end, into an S.
void applyToneLevels(Curve curve, std::int8_t brightness, std::int8_t contrast)
{
    if (brightness == 0 && contrast == 0)
        return;
    // The top is the largest entry and not the last, since a curve turned round by the negative
    // effect ends at 0.
    const double top = *std::max_element(curve.begin(), curve.end());
    const double middle = std::floor(top / 2);
    // A top of 0 or 1 has a middle of 0, and the divisions below would come to 0 / 0.
    if (middle == 0)
        return;
    // Brightness 127 gives the power 0.25, which lifts the middle of the curve, and -128 gives 5,
    // which lowers it; 0 and the top stay in place.
    const double brightnessPower = kFivefoldToQuarter(brightness);
    const double contrastPower = kFifthToFivefold(contrast);
    // The two scales make the halves meet at the middle and keep the top fixed. With a top of 4095
    // and contrast 127 the power is 5, so level 1023 falls to 2047 * (1023 / 2047)^5, about 64.
    const double shadowScale = middle / std::pow(middle, contrastPower);
    const double highlightScale = (top - middle) / std::pow(top - middle, contrastPower);
    for (std::uint16_t& entry : curve) {
        const double level = std::floor(std::pow(entry / top, brightnessPower) * top + 0.5);
        const double bent = level <= middle ? std::pow(level, contrastPower) * shadowScale
                                            : top - std::pow(top - level, contrastPower) * highlightScale;
        entry = saturate<std::uint16_t>(bent + 0.5);
    }
}

void setGainCurve(Curve curve, const qv_aiq_gbce_output& gbce, float saturation)
{
    resample(sourceCurve(gbce.gain_curve, gbce.gain_curve_length), curve);
    if (std::abs(saturation - 1) >= 0.01f)
        for (std::uint16_t& entry : curve)
            entry = saturate<std::uint16_t>(static_cast<float>(entry) * saturation);
}

} // namespace

CurveSource setCurves(Blocks& blocks, const FrameTuning& tuning, const qv_isp_2_2_frame_input& input, float saturation)
{
    const std::size_t toneLength = input.short_curves ? kShortCurveLength : std::size(blocks.toneCurve.entries);
    const Curve gamma(blocks.gamma.entries, input.short_curves ? kShortCurveLength : kLongGammaLength);
    const Curve tone(blocks.toneCurve.entries, toneLength);

    CurveSource source = CurveSource::Default;
    if (const qv_aiq_gbce_output* gbce = input.gbce_output) {
        source = CurveSource::Gbce;
        const SourceCurve enhanced = sourceCurve(gbce->tone_curve, gbce->tone_curve_length);
        resampleToGamma(enhanced, gamma);
        applyEffects(gamma, input);
        resample(enhanced, tone);
        applyEffects(tone, input);
        setGainCurve(Curve(blocks.gainCurve.entries, toneLength), *gbce, saturation);
    } else if (const auto* tuned = tuning.find(&TuningSet::toneCurve)) {
        source = CurveSource::Tuning;
        resampleToGamma(*tuned, gamma);
        applyEffects(gamma, input);
    }
    applyToneLevels(gamma, input.brightness, input.contrast);
    applyToneLevels(tone, input.brightness, input.contrast);
    return source;
}

} // namespace qv::isp
