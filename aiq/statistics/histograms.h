// The histograms of a colour grid: as the sensor saw it, colour-corrected, and colour-corrected with metering weights.
//
// Each algorithm registers the percentiles that it needs at creation; one walk over a histogram then finds them all.
#pragma once

#include "aiq/statistics/grids.h"
#include "common/maths.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace qv::aiq {

/// Fractions of the sample count, ascending and distinct.
class PercentileList {
public:
    static constexpr std::size_t kCapacity = 20;

    /// False once the list is full, even for a fraction that it holds.
    bool add(float fraction);
    std::span<const float> fractions() const { return {fractions_.data(), count_}; }

private:
    std::array<float, kCapacity> fractions_{};
    std::size_t count_ = 0;
};

class Histogram {
public:
    static constexpr int kBins = 256;

    std::array<std::uint32_t, kBins> bins{};

    /// Derives the values below from the bins. The list must outlive them.
    void summarise(const PercentileList& list);

    std::uint32_t total() const { return total_; }
    /// The mean bin, rounded; 0 when the histogram is empty.
    int mean() const { return mean_; }
    /// The level at a registered fraction. Never 0, so that it can be divided by; 1 when it is not registered.
    int percentile(float fraction) const;

private:
    const PercentileList* list_ = nullptr;
    std::array<std::uint8_t, PercentileList::kCapacity> levels_{};
    std::uint32_t total_ = 0;
    int mean_ = 0;
};

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    constexpr std::uint8_t luma() const { return static_cast<std::uint8_t>(((r + g + b) * 85) >> 8); }
};

struct ChannelHistograms {
    Histogram red;
    Histogram green;
    Histogram blue;
    Histogram luma;     ///< raw: of the luma map; colour-corrected: of the mean of the three channels
    Histogram combined; ///< red, green and blue together
    int meanLevel = 0;  ///< of the channels' means, green counting twice

    void clear();
    /// Counts one colour-corrected cell.
    void count(Rgb color, std::uint32_t weight);
    /// Fills `combined` and `meanLevel` from the channels' bins, and summarises each histogram.
    void summarise(const PercentileList& list);
};

/// The white balance and colour matrix that were in effect for a frame.
struct ColorCorrection {
    std::array<float, 3> gains{1, 1, 1};
    Matrix3 matrix = kIdentityMatrix;

    Rgb apply(const ColorCell& cell) const;
};

// Inline: the histograms apply it to every cell of every frame.
inline Rgb ColorCorrection::apply(const ColorCell& cell) const
{
    constexpr float kWhite = 255;
    const float r = std::min(static_cast<float>(cell.r) * gains[0], kWhite);
    const float g = std::min(static_cast<float>(greenOf(cell)) * gains[1], kWhite);
    const float b = std::min(static_cast<float>(cell.b) * gains[2], kWhite);
    const auto channel = [&](std::size_t first) {
        const float level = matrix[first] * r + matrix[first + 1] * g + matrix[first + 2] * b + 0.5F;
        return static_cast<std::uint8_t>(std::min(std::max(0.0F, level), kWhite));
    };
    return {channel(0), channel(3), channel(6)};
}

struct Histograms {
    ChannelHistograms raw;
    ChannelHistograms processed; ///< colour-corrected
    ChannelHistograms weighted;  ///< colour-corrected, each cell counting with its metering weight
    int meanSaturation = 0;

    /// `weights` has one entry for each cell.
    void build(const ColorGrid& grid, const ColorCorrection& correction, std::span<const std::uint8_t> weights,
               const PercentileList& percentiles);
};

} // namespace qv::aiq
