/*
 * Turns a wanted gain into a register code, and steps from a code to the one beside it, for gains
 * given by a table, by segments with a fractional formula or by a fixed-point number. A known code
 * is paired with the gain that it really gives, not the one asked for, so the rounding shows in
 * the result. Nothing is kept between calls. Tables and segments must rise in gain, because the
 * searches stop at the first entry above the wanted gain.
 */
#include "aiq/ae/gain_codes.h"

#include "aiq/ae/fixed_point.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace qv::aiq::ae {

namespace {

using tuning::AnalogGainModel;
using tuning::GainCode;
using tuning::GainSegment;
using Segments = std::span<const GainSegment>;
using Table = std::span<const GainCode>;

/// 1 in place of a gain that Q16 cannot hold.
float usable(float gain)
{
    // A NaN fails the comparison and becomes 1 as well.
    return gain >= fromQ16(1) && gain <= 65536 ? gain : 1;
}

std::uint32_t unsignedQ16(float gain)
{
    return saturate<std::uint32_t>(gain * 65536);
}

/// The code of a register that counts in steps from `lowest` to `highest`.
std::uint32_t snapped(float exactCode, std::uint32_t lowest, std::uint32_t step, std::uint32_t highest)
{
    // Raising the code to `lowest` first keeps the unsigned subtraction below from wrapping. With
    // lowest 16 and step 4, code 27 lies 3 past a step and becomes 24.
    const std::uint32_t code = std::max(saturate<std::uint32_t>(exactCode), lowest);
    return std::min(code - (code - lowest) % std::max(step, 1u), highest);
}

// ---- Tables

CodedGain entryOf(const GainCode& entry)
{
    return {entry.code, usable(fromQ16(entry.gainQ16))};
}

CodedGain lookUp(Table table, float gain)
{
    if (table.empty())
        return {};
    // Among gains 1, 1.5 and 2, a wanted 1.7 stops at 2 and takes the entry before it, 1.5. Beyond
    // the last entry nothing is found and the last is taken; below the first, the first is taken
    // although its gain is higher than wanted.
    const auto above = std::ranges::find_if(
        table, [wanted = unsignedQ16(gain)](const GainCode& entry) { return entry.gainQ16 > wanted; });
    return entryOf(above == table.begin() ? *above : above[-1]);
}

CodedGain neighbourIn(Table table, std::uint32_t code, Step step)
{
    // Steps go by position in the table, so the codes themselves need not be in numerical order.
    const auto entry = std::ranges::find(table, code, &GainCode::code);
    if (entry == table.end())
        return {code};
    if (step == Step::Up)
        return entryOf(entry + 1 == table.end() ? *entry : entry[1]);
    return entryOf(entry == table.begin() ? *entry : entry[-1]);
}

// ---- Segments

Segments::iterator segmentOf(Segments segments, std::uint32_t code)
{
    return std::ranges::find_if(segments, [code](const GainSegment& segment) {
        return code >= segment.lowestCode && code <= segment.highestCode;
    });
}

CodedGain withGain(Segments segments, std::uint32_t code)
{
    const auto segment = segmentOf(segments, code);
    if (segment == segments.end())
        return {code};
    const std::int64_t numerator = std::int64_t{segment->numeratorSlope} * code + segment->numeratorOffset;
    const std::int64_t denominator = std::int64_t{segment->denominatorSlope} * code + segment->denominatorOffset;
    return {code, denominator == 0 ? 1 : usable(static_cast<float>(numerator) / static_cast<float>(denominator))};
}

/// A segment has its code either in the numerator or in the denominator.
std::uint32_t codeWithin(const GainSegment& segment, float gain)
{
    // Solves gain = (a * code + b) / (d * code + e) for the code, where a or d is 0. With a = 0, b
    // = 1024, d = -1, e = 1024 and gain 2, the excess is 1024 and the slope 2, which gives code
    // 512.
    const float excess = segment.denominatorOffset * gain - segment.numeratorOffset;
    const float slope = segment.numeratorSlope != 0 ? segment.numeratorSlope : -segment.denominatorSlope * gain;
    return snapped(slope != 0 ? excess / slope : 0, segment.lowestCode, segment.codeStep, segment.highestCode);
}

std::uint32_t codeOf(Segments segments, float gain)
{
    if (segments.empty())
        return 0;
    const std::uint32_t wanted = unsignedQ16(gain);
    if (wanted < segments.front().lowestGainQ16)
        return segments.front().lowestCode;
    if (wanted >= segments.back().gainLimitQ16)
        return segments.back().highestCode;
    std::uint32_t below = segments.front().lowestCode;
    for (const GainSegment& segment : segments) {
        if (wanted < segment.lowestGainQ16)
            break;
        if (wanted < segment.gainLimitQ16)
            return codeWithin(segment, gain);
        // Remembered for a gain that falls between two segments: it gets the highest code of the
        // lower one.
        below = segment.highestCode;
    }
    return below;
}

std::uint32_t neighbourIn(Segments segments, std::uint32_t code, Step step)
{
    const auto segment = segmentOf(segments, code);
    if (segment == segments.end())
        return code;
    if (step == Step::Up) {
        // Comparing the distance left, rather than code + step, cannot overflow. With less than a
        // step left, the next segment's lowest code follows.
        if (segment->highestCode - code >= segment->codeStep)
            return code + segment->codeStep;
        return segment + 1 == segments.end() ? code : segment[1].lowestCode;
    }
    if (code - segment->lowestCode >= segment->codeStep)
        return code - segment->codeStep;
    return segment == segments.begin() ? code : segment[-1].highestCode;
}

} // namespace

CodedGain quantise(const AnalogGainModel& model, float gain)
{
    if (model.kind == AnalogGainModel::Kind::Segments)
        return withGain(model.segments, codeOf(model.segments, gain));
    return model.kind == AnalogGainModel::Kind::Table ? lookUp(model.table, gain) : CodedGain();
}

CodedGain neighbour(const AnalogGainModel& model, std::uint32_t code, Step step)
{
    if (model.kind == AnalogGainModel::Kind::Segments)
        return withGain(model.segments, neighbourIn(model.segments, code, step));
    return model.kind == AnalogGainModel::Kind::Table ? neighbourIn(model.table, code, step) : CodedGain{code};
}

CodedGain quantise(const tuning::DigitalGainModel& model, float gain)
{
    if (model.usesTable && !model.table.empty())
        return lookUp(model.table, gain);
    // With 8 fraction bits, gain 1.5 is code 384. A model that asks for a table but has an empty
    // one also ends up here.
    const std::uint32_t code =
        snapped(std::ldexp(gain, model.fractionBits), model.lowestCode, model.codeStep, model.highestCode);
    return {code, usable(std::ldexp(static_cast<float>(code), -model.fractionBits))};
}

} // namespace qv::aiq::ae
