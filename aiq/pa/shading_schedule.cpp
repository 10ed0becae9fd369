/*
 * Moves a mix of grid weights towards a target by the time stamps of the frames, and remembers the
 * mix last published to tell whether a new one is worth sending. decide() picks the action, the
 * caller supplies a target if asked, and advance() then jumps to the target or takes a timed step.
 * advance() relies on the transition and format flags that decide() left, so both must get the
 * conditions of the same frame.
 */
#include "aiq/pa/shading_schedule.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qv::aiq::pa {
namespace {

constexpr std::uint64_t kRecentUs = 500'000;
constexpr std::uint32_t kStepCount = 3;
constexpr std::uint32_t kUnnoticedChange = 15; ///< summed over the weights
constexpr double kToleranceExponent = 1.4F;

} // namespace

ShadingTuning::ShadingTuning(const std::optional<tuning::ShadingRecord>& record)
{
    if (!record)
        return;
    ByteReader reader = record->reader();
    level = Level{reader.u16()};
    cctToleranceQ16 = reader.u16();
    holdTimeUs = reader.u16() * 1000U;
    // Capped by the hold time, as the last step is due a full transition after the target and must
    // not come later than the next target.
    transitionUs = std::min<std::uint32_t>(reader.u16() * 1000U, holdTimeUs);
}

ShadingSchedule::ShadingSchedule(const ShadingTuning& tuning, std::size_t gridCount)
    : tuning_(tuning), target_(gridCount), previousTarget_(gridCount), current_(gridCount), published_(gridCount)
{
}

ShadingSchedule::Action ShadingSchedule::decide(const ShadingConditions& now)
{
    if (targetTimeUs_ == 0)
        targetTimeUs_ = publishedTimeUs_ = now.timeUs;
    if (tuning_.level == ShadingTuning::Level::Off)
        return Action::None;

    formatChanged_ = takeFormat(now);
    const bool recent = now.timeUs - (formatChanged_ ? targetTimeUs_ : publishedTimeUs_) <= kRecentUs;
    // The weights sum to 0 until a target is first taken over, which forces NewTarget although the
    // first frame counts as recent.
    const bool mixStillFits = (recent || isSameLight(now.cct)) && sumOf(current_) > 0;
    if (formatChanged_ || !mixStillFits) {
        inTransition_ = false;
        return mixStillFits ? Action::Republish : Action::NewTarget;
    }
    if (now.timeUs <= targetTimeUs_ + tuning_.holdTimeUs)
        return inTransition_ && stepsTaken_ < kStepCount ? Action::Step : Action::None;
    inTransition_ = tuning_.transitionUs != 0;
    stepsTaken_ = 0;
    return Action::NewTarget;
}

void ShadingSchedule::setTarget(const Weights& target, std::uint64_t timeUs)
{
    previousTarget_.swap(target_);
    std::ranges::copy(target, target_.begin());
    targetTimeUs_ = timeUs;
}

bool ShadingSchedule::advance(const ShadingConditions& now)
{
    if (!inTransition_)
        std::ranges::copy(target_, current_.begin());
    else if (!step(now.timeUs))
        return false;
    // A change too small to publish stays in current_ but not in published_, so a slow drift adds
    // up until it is noticed.
    if (sumOf(current_) == 0 || !(formatChanged_ || movedNoticeably()))
        return false;
    std::ranges::copy(current_, published_.begin());
    publishedCct_ = now.cct;
    publishedTimeUs_ = now.timeUs;
    return true;
}

/// The tolerance grows with the temperature, as a kelvin means less and less.
bool ShadingSchedule::isSameLight(std::uint32_t cct) const
{
    // The default of 6553 is about 0.1, which allows 100 K at 1000 K and 696 K at 4000 K.
    const double tolerance = std::pow(cct / 1000.0, kToleranceExponent) * (tuning_.cctToleranceQ16 / 65536.0) * 1000;
    return std::abs(static_cast<double>(cct) - publishedCct_) < std::round(tolerance);
}

/// True when the frame kind or the crop differs from the last.
bool ShadingSchedule::takeFormat(const ShadingConditions& now)
{
    // A missing crop counts as unchanged, and the remembered one stays.
    const bool changed = now.frameKind != frameKind_ || (now.crop && std::memcmp(now.crop, &crop_, sizeof crop_) != 0);
    frameKind_ = now.frameKind;
    if (now.crop)
        crop_ = *now.crop;
    return changed;
}

/// False while the next step is not due. Each step is added to the weights, so they go half of the way to it.
bool ShadingSchedule::step(std::uint64_t timeUs)
{
    // With a transition of 300 ms, the steps are due 0, 150 and 300 ms after the target.
    if (timeUs < targetTimeUs_ + stepsTaken_ * tuning_.transitionUs / 2)
        return false;
    ++stepsTaken_;
    const std::uint32_t progressQ10 = 1024 * stepsTaken_ / kStepCount;
    // From 256, 0 towards 0, 256 the first step has a progress of 341 and adds 171, 85. The sums
    // 427, 85 are then scaled back to 214, 43.
    for (std::size_t i = 0; i < current_.size(); ++i)
        current_[i] += (previousTarget_[i] * (1024 - progressQ10) + target_[i] * progressQ10 + 512) >> 10;

    if (const std::uint32_t sum = sumOf(current_); sum != 0) {
        const std::uint32_t scaleQ12 = (kFullWeight << 12) / sum;
        for (std::uint16_t& weight : current_)
            weight = static_cast<std::uint16_t>((weight * scaleQ12 + 2048) >> 12);
    }
    return true;
}

bool ShadingSchedule::movedNoticeably() const
{
    std::uint32_t change = 0;
    for (std::size_t i = 0; i < current_.size(); ++i)
        change += static_cast<std::uint32_t>(std::abs(current_[i] - published_[i]));
    return change > kUnnoticedChange;
}

} // namespace qv::aiq::pa
