/*
 * Chooses the flash state for each run, shortens the exposure of the first pre-flash and flags
 * scenes that call for flash or wide dynamic range. decide() asks whether light is needed at all,
 * then gives a still the next step of its sequence and other frames a torch. The pre-flash count
 * and the held time last from run to run until endSequence() clears them. totalUnder() reads that
 * count, so it must come after decide() in the same run.
 */
#include "aiq/ae/flash_control.h"

#include "common/maths.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace qv::aiq::ae {

namespace {

constexpr std::uint64_t kStillHoldUs = 200000;
constexpr int kCloseEnoughForMainFlash = 500;
constexpr int kHighContrast = 32;

constexpr int kWideDynamicRange = 17;
constexpr std::int32_t kWideRangeTotalLimit = 25000;
constexpr int kWideRangeMotionLimit = 20;

int ratioBetween(const Histogram& histogram, const std::array<float, 2>& percentiles)
{
    return histogram.percentile(percentiles[1]) / histogram.percentile(percentiles[0]);
}

bool needsFlash(std::uint32_t flashMode, const FlashControl::Situation& situation)
{
    if (flashMode != QV_AIQ_FLASH_MODE_AUTO)
        return flashMode == QV_AIQ_FLASH_MODE_ON;
    // The total is signed and the threshold unsigned; a plain comparison would turn a negative
    // total into a huge one.
    if (std::cmp_greater(situation.total, situation.threshold))
        return true;
    // Once a pre-flash has lit the frame the answer stays yes, whatever total that light leads to,
    // so that the sequence can reach its main flash.
    const FrameStatistics* frame = situation.frame;
    if (frame && frame->flash() && frame->flash()->state == QV_AIQ_FLASH_PRE)
        return true;
    return situation.contrastCounts && frame && frame->histograms() &&
           ratioBetween(frame->histograms()->weighted.luma, kContrastPercentiles) >= kHighContrast;
}

/// The flash adds the more, the nearer the subject and the darker the scene. What is unknown is taken as the worst.
float preFlashShare(const FrameStatistics* frame)
{
    const auto distanceMm = static_cast<std::uint16_t>(frame && frame->afOutput() ? frame->afOutput()->distance_mm : 0);
    const auto brightness = static_cast<float>(frame ? frame->filteredBrightness() : 0);
    // Where both ramps give 0 the share is 0.5 * 0.25 = 0.125, so the pre-flash starts from an
    // eighth of the exposure.
    return (0.5f + 0.5f * rampUp(distanceMm, 85, 3000)) * (0.25f + 0.75f * rampUp(brightness, 100, 3000));
}

/// A scene that several exposures would capture better: contrasty, well lit and still.
bool hasWideDynamicRange(const FrameStatistics& frame)
{
    return frame.histograms() &&
           ratioBetween(frame.histograms()->processed.luma, kDynamicRangePercentiles) >= kWideDynamicRange &&
           frame.totalExposure() < kWideRangeTotalLimit && frame.focusChange() < kWideRangeMotionLimit;
}

} // namespace

std::uint32_t FlashControl::decide(const qv_aiq_ae_settings& settings, const Situation& situation)
{
    if (settings.frame_kind > QV_AIQ_FRAME_VIDEO || !needsFlash(settings.flash_mode, situation))
        return QV_AIQ_FLASH_OFF;
    return settings.frame_kind == QV_AIQ_FRAME_STILL ? nextOfSequence(situation) : std::uint32_t{QV_AIQ_FLASH_TORCH};
}

std::uint32_t FlashControl::nextOfSequence(const Situation& situation)
{
    // Without a report of the flash in effect, no pre-flash could be recognised in the statistics,
    // so the sequence goes straight to the main flash.
    const qv_aiq_flash_setting* inEffect = situation.frame ? situation.frame->flash() : nullptr;
    if (!inEffect)
        return QV_AIQ_FLASH_MAIN;

    const bool unmeasured = inEffect->state == QV_AIQ_FLASH_OFF || inEffect->state == QV_AIQ_FLASH_TORCH ||
                            inEffect->state == QV_AIQ_FLASH_STILL_HOLD;
    // Another pre-flash follows only while the count is below the tuned number and the exposure is
    // still more than 500 off target. The distance is widened because the lowest 32-bit value has
    // no positive counterpart.
    const bool worthAnotherTry = inEffect->state == QV_AIQ_FLASH_PRE && preFlashCount_ < preFlashFrames_ &&
                                 std::abs(std::int64_t{situation.distance}) > kCloseEnoughForMainFlash;
    if (!unmeasured && !worthAnotherTry)
        return QV_AIQ_FLASH_MAIN;
    // Repeated runs on one frame count once, but the first always counts, as totalUnder()
    // recognises the first pre-flash by a count of 1.
    if (situation.isNewFrame || preFlashCount_ == 0)
        preFlashCount_ = saturate<int>(preFlashCount_ + std::int64_t{1});
    return QV_AIQ_FLASH_PRE;
}

bool FlashControl::holdsStill(std::uint64_t elapsedUs)
{
    // The time is checked before it is added, so the first call after a reset holds however long
    // the gap was. At 66666 us a frame, four calls hold and the fifth does not.
    if (heldUs_ >= kStillHoldUs)
        return false;
    heldUs_ += std::min(elapsedUs, kStillHoldUs);
    return true;
}

void FlashControl::endSequence()
{
    // A count left over would keep the next still's first pre-flash from being shortened, and held
    // time left over would cut its hold short.
    preFlashCount_ = 0;
    heldUs_ = 0;
}

std::int32_t FlashControl::totalUnder(std::uint32_t state, std::int32_t total, std::int32_t goal,
                                      const FrameStatistics* frame) const
{
    if (state != QV_AIQ_FLASH_PRE || preFlashCount_ != 1)
        return total;
    // With a total of 400000, a goal of 300000, the limit at its default and a share of 0.125, the
    // pre-flash gets 37500.
    return truncated(std::min({total, goal, preFlashLimit_}) * double{preFlashShare(frame)});
}

std::uint32_t sceneFlags(const qv_aiq_ae_output& output, const ExposureProgram& program, const FrameStatistics* frame)
{
    std::uint32_t flags = 0;
    const float gain = output.exposure->analog_gain * output.exposure->digital_gain;
    // Recommended only while the flash is off and both gains together reach the second knee: 3
    // times 1.5 passes a knee of 4.
    if (output.flash->state == QV_AIQ_FLASH_OFF && gain >= program.secondKneeGain)
        flags |= QV_AIQ_AE_FLASH_RECOMMENDED;
    if (frame && hasWideDynamicRange(*frame))
        flags |= QV_AIQ_AE_WIDE_DYNAMIC_RANGE;
    return flags;
}

} // namespace qv::aiq::ae
