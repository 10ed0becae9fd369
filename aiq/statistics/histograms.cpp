/*
 * Counts the cells of a colour grid into histograms and reduces each to a total, a mean and the
 * levels at the registered fractions. Histograms::build keeps the required order: clear, one walk
 * over the cells, then summarise, which needs finished bins. Later percentile calls only look up
 * what summarise stored. Levels are matched to fractions by position in a list held by pointer, so
 * that list has to stay unchanged between summarise and the last lookup.
 */
#include "aiq/statistics/histograms.h"

#include "common/numeric.h"

#include <algorithm>

namespace qv::aiq {

bool PercentileList::add(float fraction)
{
    if (count_ == kCapacity)
        return false;
    const auto end = fractions_.begin() + count_;
    const auto place = std::lower_bound(fractions_.begin(), end, fraction);
    if (place == end || *place != fraction) {
        // Moves the larger fractions up one place; the capacity check above leaves room. Adding
        // 0.3 to {0.1, 0.5} moves 0.5 to index 2 and fills index 1.
        std::copy_backward(place, end, end + 1);
        *place = fraction;
        ++count_;
    }
    return true;
}

void Histogram::summarise(const PercentileList& list)
{
    list_ = &list;
    total_ = 0;
    std::uint64_t levelSum = 0;
    for (std::size_t level = 0; level < bins.size(); ++level) {
        total_ += bins[level];
        levelSum += std::uint64_t{bins[level]} * level;
    }
    mean_ = total_ == 0 ? 0 : static_cast<int>((levelSum + total_ / 2) / total_);

    // Bins 0 and 1 are taken together, so no level is 0. The fractions ascend, so the walk never
    // goes back. With 4 samples in bin 0, 4 in bin 10 and 2 in bin 20, fraction 0.5 gives
    // threshold 5 and level 10.
    std::size_t level = 1;
    std::uint32_t cumulative = bins[0] + bins[1];
    levels_.fill(1);
    for (std::size_t i = 0; i < list.fractions().size(); ++i) {
        const auto threshold = saturate<std::uint32_t>(static_cast<float>(total_) * list.fractions()[i]);
        while (cumulative < threshold && level + 1 < bins.size())
            cumulative += bins[++level];
        levels_[i] = static_cast<std::uint8_t>(level);
    }
}

int Histogram::percentile(float fraction) const
{
    if (!list_)
        return 1;
    const auto fractions = list_->fractions();
    // Compares exactly, so a caller has to ask with the very float value that was registered.
    const auto found = std::find(fractions.begin(), fractions.end(), fraction);
    return found == fractions.end() ? 1 : levels_[static_cast<std::size_t>(found - fractions.begin())];
}

void ChannelHistograms::summarise(const PercentileList& list)
{
    for (std::size_t level = 0; level < combined.bins.size(); ++level)
        combined.bins[level] = red.bins[level] + green.bins[level] + blue.bins[level];
    for (Histogram* histogram : {&red, &green, &blue, &luma, &combined})
        histogram->summarise(list);
    meanLevel = (red.mean() + 2 * green.mean() + blue.mean() + 2) >> 2;
}

void ChannelHistograms::count(Rgb color, std::uint32_t weight)
{
    red.bins[color.r] += weight;
    green.bins[color.g] += weight;
    blue.bins[color.b] += weight;
    luma.bins[color.luma()] += weight;
}

void ChannelHistograms::clear()
{
    // This also drops the list pointer: percentile gives 1 until the next summarise.
    for (Histogram* histogram : {&red, &green, &blue, &luma, &combined})
        *histogram = {};
    meanLevel = 0;
}

void Histograms::build(const ColorGrid& grid, const ColorCorrection& correction, std::span<const std::uint8_t> weights,
                       const PercentileList& percentiles)
{
    const auto sets = {&raw, &processed, &weighted};
    for (ChannelHistograms* set : sets)
        set->clear();

    std::size_t saturationSum = 0;
    for (std::size_t i = 0; i < grid.cells.size(); ++i) {
        const ColorCell cell = grid.cells[i];
        ++raw.red.bins[cell.r];
        ++raw.green.bins[static_cast<std::size_t>(greenOf(cell))];
        ++raw.blue.bins[cell.b];
        ++raw.luma.bins[lumaOf(cell)];
        saturationSum += cell.saturation;

        const Rgb color = correction.apply(cell);
        processed.count(color, 1);
        weighted.count(color, weights[i]);
    }

    for (ChannelHistograms* set : sets)
        set->summarise(percentiles);
    // The divisor is at least 1, so an empty grid gives 0.
    meanSaturation = static_cast<int>(saturationSum / std::max<std::size_t>(grid.cells.size(), 1));
}

} // namespace qv::aiq
