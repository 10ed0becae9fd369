// Smooths per-frame values over their recent past. A sample holds one value for each channel.
// Only the constructor allocates.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

namespace qv {

enum class FilterKind {
    Mean = 0,             ///< of the last `window` samples
    TrimmedMean = 1,      ///< the same without the lowest and the highest, once there are three
    TimedTrimmedMean = 2, ///< a trimmed mean of the samples that are recent enough
    Median = 3,           ///< of all `window` slots, empty ones counting as 0; integers only
};

/// What a TimedTrimmedMean needs with each sample. The other kinds ignore it.
struct FilterTiming {
    std::uint64_t now = 0;          ///< the sample's time, in the caller's unit
    std::uint32_t maxAge = 0;       ///< older samples are left out...
    std::uint32_t minimumCount = 0; ///< ...unless they are needed to reach this many
};

/// For std::int32_t, whose means truncate toward zero, and for float.
template <typename T>
class TemporalFilter {
public:
    /// A window or channel count of 0 counts as 1. Call reset() to start from a value.
    TemporalFilter(FilterKind kind, std::uint32_t window, std::uint32_t channels = 1);

    /// Forgets every sample. `initial`, when it holds a whole sample, then counts as the first.
    void reset(std::span<const T> initial = {});

    /// Ignored unless `sample` holds a value for every channel.
    void push(std::span<const T> sample, const FilterTiming& timing = {});

    /// Writes a value for every channel. Leaves `out` alone, and returns false, while there is no sample.
    bool get(std::span<T> out) const;

    /// The same three for a filter of one channel.
    void reset(T initial) { reset(std::span<const T>(&initial, 1)); }
    void push(T sample, const FilterTiming& timing = {}) { push(std::span<const T>(&sample, 1), timing); }
    std::optional<T> value() const
    {
        T result{};
        return get(std::span<T>(&result, 1)) ? std::optional(result) : std::nullopt;
    }

    std::uint32_t window() const { return window_; }

    /// The samples that the present output is made of.
    std::uint32_t count() const { return count_; }

    /// What the ring holds for a channel: `age` 0 is the newest sample. Ages beyond the window wrap round.
    T recent(std::uint32_t channel, std::uint32_t age) const
    {
        return channels_.at(channel).ring[(nextSlot_ + window_ - 1 - age % window_) % window_];
    }

    /// The ring of a channel as it lies in memory, and the slot that the next sample takes. For diagnostics.
    std::span<const T> ring(std::uint32_t channel) const { return channels_.at(channel).ring; }
    std::uint32_t nextSlot() const { return nextSlot_; }

private:
    /// 64 bits for integers: a window of 32-bit samples may sum beyond 32.
    using Sum = std::conditional_t<std::is_integral_v<T>, std::int64_t, T>;

    struct Channel {
        std::vector<T> ring;
        Sum sum = 0;
        T lowest = 0;
        T highest = 0;
    };

    void store(std::uint32_t slot, std::span<const T> sample);
    void include(std::uint32_t slot);
    void replaceOldest(std::span<const T> sample);
    void pushTimed(std::span<const T> sample, const FilterTiming& timing);
    T output(const Channel& channel) const;

    FilterKind kind_;
    std::uint32_t window_;
    std::vector<Channel> channels_;
    std::vector<std::uint64_t> times_;
    mutable std::vector<T> medianWork_;
    std::uint32_t nextSlot_ = 0;
    std::uint32_t count_ = 0;
    std::uint32_t held_ = 0;     ///< timed: samples in the ring
    bool selectsByTime_ = false; ///< timed: the minimum count has been reached
};

extern template class TemporalFilter<std::int32_t>;
extern template class TemporalFilter<float>;

} // namespace qv
