/*
 * Keeps the last samples of every channel in a ring and draws one output per channel from them. A
 * push writes the slot at nextSlot_, brings the running sum and extremes up to date, and only then
 * advances nextSlot_. The timed kind rebuilds those statistics from the ring once enough samples
 * have come, while the median ignores them and reads the ring itself at get().
 */
#include "common/temporal_filter.h"

#include "common/maths.h"

#include <algorithm>
#include <utility>

namespace qv {

// window_ is declared before channels_, so the rings are sized with the window already raised to
// at least 1.
template <typename T>
TemporalFilter<T>::TemporalFilter(FilterKind kind, std::uint32_t window, std::uint32_t channels)
    : kind_(kind), window_(std::max(window, 1u)), channels_(std::max(channels, 1u), Channel{std::vector<T>(window_)}),
      times_(kind == FilterKind::TimedTrimmedMean ? window_ : 0), medianWork_(kind == FilterKind::Median ? window_ : 0)
{
}

template <typename T>
void TemporalFilter<T>::reset(std::span<const T> initial)
{
    for (Channel& channel : channels_)
        std::ranges::fill(channel.ring, T{0});
    std::ranges::fill(times_, 0);
    nextSlot_ = count_ = held_ = 0;
    selectsByTime_ = false;
    // Pushed as a sample, so that it takes a slot of its own. Written into the slot that the next push fills, the timed
    // mean would lose it and count an empty slot instead: reset(8), push(10) would give 5, not 9.
    push(initial);
}

template <typename T>
void TemporalFilter<T>::push(std::span<const T> sample, const FilterTiming& timing)
{
    if (sample.size() < channels_.size())
        return;
    if (kind_ == FilterKind::TimedTrimmedMean) {
        pushTimed(sample, timing);
    } else if (count_ < window_) {
        store(nextSlot_, sample);
        include(nextSlot_);
    } else {
        replaceOldest(sample);
    }
    nextSlot_ = (nextSlot_ + 1) % window_;
}

template <typename T>
bool TemporalFilter<T>::get(std::span<T> out) const
{
    // A float median has no branch in output() and would fall through to the means, so it is
    // refused here.
    const bool supported = kind_ != FilterKind::Median || std::is_integral_v<T>;
    if (count_ == 0 || out.size() < channels_.size() || !supported)
        return false;
    std::ranges::transform(channels_, out.begin(), [this](const Channel& channel) { return output(channel); });
    return true;
}

template <typename T>
void TemporalFilter<T>::store(std::uint32_t slot, std::span<const T> sample)
{
    for (std::size_t i = 0; i < channels_.size(); ++i)
        channels_[i].ring[slot] = sample[i];
}

/// Adds a slot to the statistic, which starts afresh when the count is 0.
template <typename T>
void TemporalFilter<T>::include(std::uint32_t slot)
{
    const bool first = count_++ == 0;
    for (Channel& channel : channels_) {
        const T value = channel.ring[slot];
        channel.sum = first ? value : channel.sum + value;
        channel.lowest = first ? value : std::min(channel.lowest, value);
        channel.highest = first ? value : std::max(channel.highest, value);
    }
}

template <typename T>
void TemporalFilter<T>::replaceOldest(std::span<const T> sample)
{
    for (std::size_t i = 0; i < channels_.size(); ++i) {
        Channel& channel = channels_[i];
        const T value = sample[i];
        // The new value is in the ring before any rescan for an extreme. Ring {3, 5, 9} with 7
        // replacing 3: the sum goes from 17 to 21, the lowest is rescanned as 5, and the trimmed
        // mean is (21 - 5 - 9) / 1 = 7.
        const T oldest = std::exchange(channel.ring[nextSlot_], value);
        channel.sum += Sum{value} - oldest;
        if (kind_ != FilterKind::TrimmedMean)
            continue;
        if (value < channel.lowest)
            channel.lowest = value;
        else if (oldest == channel.lowest)
            channel.lowest = std::ranges::min(channel.ring);
        if (value > channel.highest)
            channel.highest = value;
        else if (oldest == channel.highest)
            channel.highest = std::ranges::max(channel.ring);
    }
}

template <typename T>
void TemporalFilter<T>::pushTimed(std::span<const T> sample, const FilterTiming& timing)
{
    const std::uint32_t minimumCount = std::clamp(timing.minimumCount, 1u, window_);
    times_[nextSlot_] = timing.now;
    store(nextSlot_, sample);

    selectsByTime_ = selectsByTime_ || count_ >= minimumCount;
    if (selectsByTime_)
        count_ = 0;
    include(nextSlot_);

    // In a full ring the walk comes round to the new sample, which then counts twice.
    std::uint32_t slot = nextSlot_;
    for (std::uint32_t visited = 0; selectsByTime_ && visited < held_; ++visited) {
        slot = (slot == 0 ? window_ : slot) - 1;
        // The first test keeps the unsigned subtraction from wrapping when a stored time is later
        // than now.
        const bool recent = times_[slot] <= timing.now && timing.now - times_[slot] <= timing.maxAge;
        if (!recent && count_ >= minimumCount)
            break;
        include(slot);
    }
    // Raised after the walk, so that a ring not yet full is walked only over slots that earlier
    // pushes filled.
    held_ = std::min(held_ + 1, window_);
}

template <typename T>
T TemporalFilter<T>::output(const Channel& channel) const
{
    if constexpr (std::is_integral_v<T>) {
        // The rank is taken over the whole ring: a window of 4 holding 5, 7 and two empty zeros
        // gives rank 2 of {0, 0, 5, 7}, which is 5.
        if (kind_ == FilterKind::Median)
            return selectKth(channel.ring, medianWork_, window_ / 2);
    }
    // With two samples, trimming would divide by 0.
    if (kind_ == FilterKind::Mean || count_ < 3)
        return static_cast<T>(channel.sum / static_cast<Sum>(count_));
    return static_cast<T>((channel.sum - channel.lowest - channel.highest) / static_cast<Sum>(count_ - 2));
}

template class TemporalFilter<std::int32_t>;
template class TemporalFilter<float>;

} // namespace qv
