/*
 * Counts how often each level of one channel occurs and answers questions about the distribution
 * from those 256 bins. The bins are filled once, in the constructor, and the queries leave them
 * unchanged. Shares are turned into numbers of colours by share(), which rounds down.
 */
#include "ipf/redeye/histogram.h"

namespace qv::redeye {
namespace {

constexpr int kTopLevel = 255;
constexpr int kMinBandPercent = 20;

} // namespace

Histogram::Histogram(std::span<const YCbCr> colours, Channel channel) : count_(static_cast<int>(colours.size()))
{
    // The level is used as an index unchecked, so it must be 0 to 255.
    for (const YCbCr& colour : colours)
        ++bins_[colour.*channel];
}

int Histogram::share(int sharePercent) const
{
    return static_cast<int>(std::int64_t{count_} * sharePercent / 100);
}

int Histogram::mode() const
{
    // Searching from the top makes the first maximum found the highest of equal levels.
    return kTopLevel - static_cast<int>(std::max_element(bins_.rbegin(), bins_.rend()) - bins_.rbegin());
}

int Histogram::levelBelowShare(int sharePercent) const
{
    int held = 0;
    for (int level = 0; level <= kTopLevel; ++level) {
        held += bins_[level];
        // With 100 colours and a share of 5, five at level 10 and one at 11, the count passes 5 at
        // level 11 and the answer is 10.
        if (held > share(sharePercent))
            return std::max(level - 1, 0);
    }
    return kTopLevel;
}

std::optional<Span> Histogram::band(int start, int sharePercent, int maxWidth) const
{
    // `taken` is all that was walked over; `occupied` ends at the outermost filled bins.
    Span taken = {start, start};
    Span occupied = taken;
    int held = bins_[start];
    bool upward = false;
    bool metEmptyBins = false;
    // The cap of 255 steps keeps the band within the 256 bins, whatever `maxWidth` is.
    for (int width = 1; held <= share(sharePercent) && width <= std::min(maxWidth, kTopLevel); ++width) {
        // At either end of the scale only the other side can still grow.
        if (taken.first == 0 || taken.last == kTopLevel) {
            upward = taken.first == 0;
        } else if (bins_[taken.first - 1] == 0 && bins_[taken.last + 1] == 0) {
            upward = !metEmptyBins || !upward; // across empty bins the two ends take turns
            metEmptyBins = true;
        } else {
            upward = bins_[taken.last + 1] >= bins_[taken.first - 1];
        }
        const int level = upward ? ++taken.last : --taken.first;
        if (bins_[level] > 0)
            (upward ? occupied.last : occupied.first) = level;
        held += bins_[level];
    }
    return held < share(kMinBandPercent) ? std::nullopt : std::optional(occupied);
}

} // namespace qv::redeye
