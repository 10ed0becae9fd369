/*
 * Turns the optional exposure record into a Tuning, whose member defaults stand for whatever the
 * record does not set. The constructor runs three decoders in a fixed order: the header, then the
 * programs if there are some, then the extension blocks, which may overwrite values from the
 * header. Raw fields are fixed-point numbers and become floats on the way. At run time, modeFor()
 * looks up the decoded mode, and overriddenBy() lays the caller's switches over the tuned
 * features.
 */
#include "aiq/ae/ae_tuning.h"

#include <algorithm>

namespace qv::aiq::ae {

namespace {

constexpr float kMaxSmoothingGain = 1.1f;
constexpr std::uint8_t kInterpolationOff = 0x80;

// 256 is one, so 288 gives 1.125.
float fromQ8(std::uint16_t value)
{
    return static_cast<float>(value) / 256;
}

Features decodeFeatures(std::uint32_t bits)
{
    // Bits 0 to 4 fill the members of Features by position. Reordering the struct would silently
    // swap features here and in overriddenBy(). Bits 17, for example, set motionAdaptation and
    // highContrastFlash.
    return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0, (bits & 16) != 0};
}

void decodeHeader(ByteReader in, Tuning& tuning)
{
    // The reader moves on with each call, so these statements spell out the layout of the record:
    // none may be moved, even between the target and convergence parts.
    tuning.enabled = in.u32() != 0;
    tuning.features = decodeFeatures(in.u32());
    tuning.initialTimeUs = in.i32();
    tuning.initialAnalogGain = fromQ16(in.i32());
    tuning.initialDigitalGain = fromQ16(in.i32());

    TargetTuning& target = tuning.target;
    target.highlightPercentile = fromQ16(in.i32());
    target.highlightLevel = fromQ16(in.i32());
    target.highlightAllowance = fromQ16(in.skip(4).i32());
    target.lowLightBrightness = in.u16();
    target.darkestBrightness = in.u16();
    target.darkestFactor = fromQ15(in.u16());
    target.lowestMidTone = fromQ15(in.u16());
    target.highestMidTone = fromQ15(in.u16());

    ConvergenceTuning& convergence = tuning.convergence;
    // One value serves all three dead bands until decodeExtensions() replaces the two settled
    // ones.
    convergence.deadBand = convergence.settledDeadBand = convergence.settledDeadBandWithFace = in.u16();
    target.filterSeconds = fromQ8(in.skip(8).u16());
    tuning.preFlashFrames = in.u16();
    convergence.stillFrameLimit = in.u8();
    // The top bit turns easing off and the lower seven hold the frame count: 0x82 means two frames
    // without easing. The count matters even then, since it also sets how often a new total is
    // computed.
    const std::uint8_t interpolation = in.u8();
    convergence.interpolates = (interpolation & kInterpolationOff) == 0;
    convergence.interpolationFrames = interpolation & ~kInterpolationOff;
}

/// Times and gains are divided by, so none may be less than one unit.
Mode decodeProgram(std::array<std::int32_t, 12> values)
{
    // Works on the by-value copy, so the record itself keeps its zeros and negative values.
    for (std::int32_t& value : values)
        value = std::max(value, 1);
    const auto [minTime, firstKneeTime, secondKneeTime, maxTime, minFrameTime, maxFrameTime, minAnalog, maxAnalog,
                firstKneeGain, secondKneeGain, minDigital, maxDigital] = values;
    // The threshold is the total exposure at the second knee. The gain is still in Q16 here, so
    // 33000 us at 131072 (gain 2) gives 66000; the product before the division exceeds 32 bits,
    // hence the 64-bit operand.
    return {.program = {minTime, firstKneeTime, secondKneeTime, maxTime, minFrameTime, maxFrameTime, fromQ16(minAnalog),
                        fromQ16(maxAnalog), fromQ16(firstKneeGain), fromQ16(secondKneeGain), fromQ16(minDigital),
                        fromQ16(maxDigital)},
            .flashThreshold = saturate<std::uint32_t>(std::int64_t{secondKneeTime} * secondKneeGain / 65536)};
}

void decodeModes(const tuning::ExposureRecord& record, Tuning& tuning)
{
    tuning.modes.resize(record.programs.size());
    std::ranges::transform(record.programs, tuning.modes.begin(), decodeProgram);
    // Explicit thresholds replace the derived ones. Either list may be the shorter; modes beyond
    // the thresholds keep the value from their second knee.
    for (std::size_t i = 0; i < std::min(tuning.modes.size(), record.flashThresholds.size()); ++i)
        tuning.modes[i].flashThreshold = record.flashThresholds[i][0];
    tuning.modeTable = record.modes;
}

/// The blocks that later versions of the record have added.
void decodeExtensions(const tuning::ExposureRecord& record, Tuning& tuning)
{
    TargetTuning& target = tuning.target;
    ConvergenceTuning& convergence = tuning.convergence;
    target.evOffset = fromQ16(record.evOffsetQ16.value_or(0));
    // An empty block leaves the defaults in place, here and for the blocks below.
    if (ByteReader in(record.shadowAndHold); in.size() > 0) {
        target.shadowLevel = fromQ15(in.u16());
        convergence.heldCycleLimit = in.u16();
    }
    // A stored 300 would be 1.17 and is cut to 1.1.
    if (ByteReader in(record.smoothing); in.size() > 0)
        convergence.smoothingGain = std::min(fromQ8(in.u16()), kMaxSmoothingGain);
    if (ByteReader in(record.faceLevels); in.size() > 0) {
        target.lowestFaceLevel = fromQ15(in.u16());
        target.highestFaceLevel = fromQ15(in.skip(4).u16());
    }
    if (ByteReader in(record.darkSubject); in.size() > 0)
        target.darkSubjectLevel = fromQ15(in.u16());
    if (ByteReader in(record.faceValidity); in.size() > 0) {
        target.faceMemoryUs = in.u32();
        target.fullFaceArea = fromQ15(in.u16());
    }
    if (ByteReader in(record.flickerAndSteps); in.size() > 0) {
        tuning.defaultFlickerMode = in.u16();
        convergence.settledDeadBand = in.u16();
        convergence.settledDeadBandWithFace = in.u16();
    }
}

// A position that is neither on nor off leaves the tuned choice as it is.
bool switched(std::uint32_t position, bool tuned)
{
    return position == QV_AIQ_SWITCH_ON || (tuned && position != QV_AIQ_SWITCH_OFF);
}

} // namespace

Features Features::overriddenBy(const qv_aiq_ae_switches* switches) const
{
    if (!switches)
        return *this;
    return {switched(switches->motion_adaptation, motionAdaptation), switched(switches->dark_subject, darkSubject),
            switched(switches->face_priority, facePriority), switched(switches->still_hold, stillHold),
            switched(switches->high_contrast_flash, highContrastFlash)};
}

Tuning::Tuning(const std::optional<tuning::ExposureRecord>& record)
{
    if (!record)
        return;
    decodeHeader(record->reader(), *this);
    // Without programs, the single default mode stays and modeTable remains empty, so modeFor()
    // can still return modes.front().
    if (!record->programs.empty())
        decodeModes(*record, *this);
    decodeExtensions(*record, *this);
}

const Mode& Tuning::modeFor(qv_aiq_frame_kind frameKind, std::uint32_t operatingMode) const
{
    for (const tuning::ExposureRecord::Mode& entry : modeTable) {
        // Programs are numbered from 1: with three modes, 3 selects modes[2], while 0 and 4 are
        // passed over. The first matching entry wins.
        const bool selects = entry.program >= 1 && entry.program <= modes.size();
        if (selects && entry.frameKind == frameKind && entry.operatingMode == operatingMode)
            return modes[entry.program - 1];
    }
    return modes.front();
}

} // namespace qv::aiq::ae
