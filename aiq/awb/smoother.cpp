/*
 * push() adds a white point together with the window that its kind of frame asks for, white()
 * reads the filtered result, and convergenceDistance() compares the latest samples with that
 * result. All of them work on one filter, sized at construction for the longest window, so a
 * change of frame kind needs no new storage. writeNotes() copies its samples to the makernote.
 */
#include "aiq/awb/smoother.h"

#include "aiq/awb/notes.h"
#include "common/numeric.h"

#include <algorithm>

namespace qv::aiq::awb {
namespace {

constexpr float kSlotsPerSecond = 34;
// All of them go to the makernote in every frame: an absurd window in the tuning must not fill it, nor take
// megabytes at creation.
constexpr std::uint32_t kMaxSlots = 1024;
constexpr std::uint32_t kFramesJudged = 5;

enum Channel : std::uint32_t { kRed, kBlue, kChannelCount };

std::uint32_t slotsFor(const Tuning& tuning)
{
    const float longest = std::max({tuning.previewWindowSeconds, tuning.videoWindowSeconds, tuning.otherWindowSeconds});
    // A window of 1 s gives 34 slots; 40 s would give 1360 and is held at 1024.
    return std::clamp(saturate<std::uint32_t>(longest * kSlotsPerSecond), 1U, kMaxSlots);
}

} // namespace

Smoother::Smoother(const Tuning& tuning)
    : tuning_(tuning), filter_(FilterKind::TimedTrimmedMean, slotsFor(tuning), kChannelCount),
      notedSamples_(std::size_t{kChannelCount} * filter_.window())
{
}

float Smoother::windowSeconds(qv_aiq_frame_kind kind) const
{
    if (kind == QV_AIQ_FRAME_PREVIEW)
        return tuning_.previewWindowSeconds;
    return kind == QV_AIQ_FRAME_VIDEO ? tuning_.videoWindowSeconds : tuning_.otherWindowSeconds;
}

void Smoother::push(const Point& white, std::uint64_t timeUs, qv_aiq_frame_kind kind)
{
    filter_.push(std::array{white.x, white.y},
                 {timeUs, saturate<std::uint32_t>(windowSeconds(kind) * 1e6F), tuning_.minSmoothedFrames});
}

Point Smoother::white() const
{
    std::array ratios{kUnity.x, kUnity.y};
    filter_.get(ratios);
    return {ratios[kRed], ratios[kBlue]};
}

float Smoother::convergenceDistance() const
{
    const Point smoothed = white();
    const std::uint32_t frames = std::min(filter_.count(), kFramesJudged);
    float sum = 0;
    for (std::uint32_t age = 0; age < frames; ++age)
        sum += std::abs(filter_.recent(kRed, age) - smoothed.x) + std::abs(filter_.recent(kBlue, age) - smoothed.y);
    // The mean over frames and channels: two frames off by 0.02 and 0.04 in red, 0 and 0.02 in
    // blue, give 0.08 / 4 = 0.02.
    const float deviation = frames ? sum / static_cast<float>(kChannelCount * frames) : 0;
    return deviation >= tuning_.farDeviation ? 1 : rampUp(deviation, tuning_.settledDeviation, tuning_.farDeviation);
}

void Smoother::writeNotes(const tuning::Makernote& makernote)
{
    if (!makernote)
        return;
    // The red ring, then the blue one, in slot order and not by age, which is why the next slot is
    // noted as well.
    std::ranges::copy(filter_.ring(kBlue), std::ranges::copy(filter_.ring(kRed), notedSamples_.begin()).out);
    makernote.replace(QV_MKN_FMT_F32, note::kFilterSamples, notedSamples_);
    makernote.add(QV_MKN_FMT_S32, note::kFilterCount, filter_.count());
    makernote.add(QV_MKN_FMT_S32, note::kFilterPosition, filter_.nextSlot());
}

} // namespace qv::aiq::awb
