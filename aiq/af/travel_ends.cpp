/*
 * Files measured positions under quiet or lively by their average change, and keeps for both
 * classes a short list of the lowest and one of the highest positions. refile() takes a position
 * out of the lists of its old class, looks inwards for others to fill the gaps, and offers it to
 * both lists of its new class through EndKeeper. rankLivelyEnds() reads the lively lists and the
 * move counts to find means that rest on a share of the measurements instead of on a fixed number
 * of positions.
 */
#include "aiq/af/travel_ends.h"

#include "common/numeric.h"

namespace qv::aiq::af {
namespace {

constexpr int kLargestLivelyChange = 10000;
constexpr float kRankedShare = 0.01f;

/// Null for a position that has no class, or no measurement.
ClassEnds* classOf(EndsRecord& ends, int average)
{
    // Averages of 1 to 7 are quiet, 8 to 10000 lively.
    if (average == 0 || average > kLargestLivelyChange)
        return nullptr;
    return average <= kLargestQuietChange ? &ends.quiet : &ends.lively;
}

/// The list at one end of a class. "Outwards" is down for the low list and up for the high one.
class EndKeeper {
public:
    EndKeeper(EndList& list, bool high, const MoveRecord& moves) : list_(list), high_(high), moves_(moves) {}

    // The bound is the innermost entry: a high list of 900, 950 and 980 has the bound 900 and
    // reaches 900 and everything above.
    bool reaches(Position position) const { return !outwardsOf(list_.bound, position); }

    void offer(Position position)
    {
        // A list with room takes any new position, even one further inwards, which then becomes
        // the bound. A full one gives up its bound, and just for a position further out. Held
        // positions are not added twice.
        if (list_.count < list_.entries.size()) {
            if (!holds(position))
                append(position);
            if (outwardsOf(list_.bound, position))
                setBoundToLast(position);
        } else if (outwardsOf(position, list_.bound) && !holds(position)) {
            list_.entries[list_.boundIndex] = static_cast<std::uint16_t>(position);
            findBound();
        }
        // A position already held gets here too, because its count may have changed and with it
        // the weights.
        if (reaches(position))
            summarise();
    }

    bool remove(Position position)
    {
        if (!reaches(position) || !holds(position))
            return false;
        const auto place = std::ranges::find(used(), position);
        // The bound is left as it was; refill() starts its walk from there and sets it anew.
        std::copy(place + 1, used().end(), place);
        --list_.count;
        return true;
    }

    /// Fills the place that remove() made with the next position inwards, up to `limit`, for which `belongs` holds.
    template <typename Predicate>
    void refill(std::int64_t limit, Predicate belongs)
    {
        const int inwards = high_ ? -1 : 1;
        for (Position next = list_.bound + inwards; moves_.covers(next) && !outwardsOf(limit, next); next += inwards) {
            if (belongs(next)) {
                append(next);
                setBoundToLast(next);
                return;
            }
        }
        findBound();
    }

    void summarise()
    {
        std::uint32_t weightedSum = 0;
        list_.total = 0;
        for (const std::uint16_t position : used()) {
            // Capped, so that a position measured very often cannot outweigh the rest without
            // limit. Weights of 1 at 100 and 3 at 110 give 430 / 4 = 107.
            const std::uint32_t weight = std::min(moves_.counts[position], kChangesKept);
            list_.total += weight;
            weightedSum += position * weight;
        }
        list_.mean = weightedSum / std::max(list_.total, 1u);
        list_.outermost = extreme(high_);
    }

private:
    bool outwardsOf(std::int64_t position, std::int64_t other) const
    {
        return high_ ? position > other : position < other;
    }
    std::span<std::uint16_t> used() const { return std::span(list_.entries).first(list_.count); }
    bool holds(Position position) const { return std::ranges::find(used(), position) != used().end(); }
    void append(Position position) { list_.entries[list_.count++] = static_cast<std::uint16_t>(position); }

    std::uint16_t extreme(bool highest) const
    {
        // findBound() asks for the opposite extreme, so an empty list gets its bound at the outer
        // end, where the next position offered can replace it.
        if (list_.count == 0)
            return highest ? 0 : kLowestOfNone;
        return highest ? std::ranges::max(used()) : std::ranges::min(used());
    }

    void setBoundToLast(Position position)
    {
        list_.bound = static_cast<std::uint16_t>(position);
        list_.boundIndex = static_cast<std::uint16_t>(list_.count - 1);
    }

    void findBound()
    {
        list_.bound = extreme(!high_);
        list_.boundIndex = static_cast<std::uint16_t>(std::ranges::find(used(), list_.bound) - used().begin());
    }

    EndList& list_;
    bool high_;
    const MoveRecord& moves_;
};

void leaveClass(EndsRecord& ends, ClassEnds& lists, const MoveRecord& moves, Position position)
{
    EndKeeper high(lists.high, true, moves);
    EndKeeper low(lists.low, false, moves);
    const bool leftHigh = high.remove(position);
    const bool leftLow = low.remove(position);
    // Reads the averages as they are now, so the position that is leaving, already under its new
    // average, cannot be taken back.
    const auto inClass = [&](Position other) { return classOf(ends, moves.averages[other]) == &lists; };

    // A high list that already goes down to 0 has nothing further inwards to take.
    if (leftHigh && lists.high.bound != 0)
        high.refill(lists.low.outermost, inClass);
    if (leftLow)
        low.refill(std::min<std::int64_t>(lists.high.outermost, lists.high.mean), inClass);
    if (high.reaches(position))
        high.summarise();
    if (low.reaches(position))
        low.summarise();
}

/// Walks inwards until it has taken in its share of the measurements, or enough of them near the last ranked mean.
void rankEnd(EndList& list, bool high, std::uint32_t& rankedCount, const SideCounts& side, const MoveRecord& moves)
{
    // One percent: 5000 lively measurements give a share of 50. If the list's total already covers
    // that, or the share is the one last ranked, the old ranking stands.
    const auto share = saturate<std::uint32_t>(kRankedShare * static_cast<float>(side.lively));
    if (share <= std::max(list.total, 1u) || share == rankedCount)
        return;
    rankedCount = share;

    const int oldMean = list.rankedMean;
    // With an old mean of 900 and 880 as the lower of the ranked position and the bound, reach is
    // 20 and width 40. A walk at the high end may then stop once it has taken 40 measurements
    // below 920, even short of the share.
    const int reach = high ? oldMean - std::min(list.rankedPosition, list.bound)
                           : std::max(list.rankedPosition, list.bound) - oldMean;
    const auto width = static_cast<std::uint16_t>(2 * reach);
    std::uint64_t taken = 0;
    std::uint64_t weightedSum = 0;
    std::uint64_t takenNearMean = 0;
    for (Position position = list.outermost; moves.covers(position); position += high ? -1 : 1) {
        if (moves.averages[position] <= kLargestQuietChange)
            continue;
        const std::uint64_t count = moves.counts[position];
        taken += count;
        weightedSum += count * static_cast<std::uint64_t>(position);
        if (high ? position < oldMean + width / 2 : position > oldMean - width / 2)
            takenNearMean += count;
        if (taken >= share || takenNearMean >= width) {
            list.rankedMean = static_cast<std::uint16_t>(taken == 0 ? 0 : weightedSum / taken);
            list.rankedPosition = static_cast<std::uint16_t>(position);
            return;
        }
    }
}

} // namespace

void refile(EndsRecord& ends, const MoveRecord& moves, Position position, int oldAverage)
{
    const int average = moves.averages[position];
    // The record must already hold the new average. One of 0 is filed as quiet here, though
    // classOf() gives it no class.
    ClassEnds* lists = average == 0 ? &ends.quiet : classOf(ends, average);
    if (!lists)
        return;
    ClassEnds* oldLists = classOf(ends, oldAverage);
    if (oldLists && oldLists != lists)
        leaveClass(ends, *oldLists, moves, position);
    EndKeeper(lists->high, true, moves).offer(position);
    EndKeeper(lists->low, false, moves).offer(position);
}

void rankLivelyEnds(EndsRecord& ends, const MoveRecord& moves)
{
    rankEnd(ends.lively.low, false, ends.lowRankedCount, moves.infinitySide, moves);
    rankEnd(ends.lively.high, true, ends.highRankedCount, moves.macroSide, moves);
}

} // namespace qv::aiq::af
