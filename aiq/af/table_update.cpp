/*
 * Adjusts the two ends of a lens table to what the lens's moves have shown, then fits the entries
 * between them. TableUpdate edits the caller's table in place and keeps a copy of the former one,
 * against which its change flags and shifts are measured. run() first takes in positions where the
 * lens is known to move, and tries each further rule only while no flag is set. Then the ends are
 * checked against a least travel, the entries stretched, and each position bounded.
 */
#include "aiq/af/table_update.h"

#include "common/numeric.h"

#include <cmath>

namespace qv::aiq::af {
namespace {

// Shares of the actuator's travel.
constexpr float kLeastFocusingRange = 0.2f; ///< from infinity to the macro end
constexpr float kLeastTravel = 0.45f;       ///< from the lowest position to the macro end
constexpr float kAmpleTravel = 0.55f;

class TableUpdate {
public:
    // Of the plain and the ranked mean, the one further inwards counts at either end, so outlying
    // positions that sway one of them cannot stretch the table by themselves.
    TableUpdate(LensTable& lens, const Optics& optics, const MoveRecord& moves, const EndsRecord& ends)
        : lens_(lens), before_(lens), optics_(optics), moves_(moves), ends_(ends),
          livelyLowEnd_(saturate<Position>(std::max<std::uint32_t>(ends.lively.low.mean, ends.lively.low.rankedMean))),
          livelyHighEnd_(
              saturate<Position>(std::min<std::uint32_t>(ends.lively.high.mean, ends.lively.high.rankedMean)))
    {
    }

    TableChanges run()
    {
        coverLivelyPositions();
        if (!changes_.any())
            widenNarrowRange();
        if (moves_.focusTotal > 0) {
            if (!changes_.any())
                raiseInfinityToFirstUse();
            if (!changes_.any())
                moveInfinityToEstimate();
            if (!changes_.any() && moves_.macroSide.lively != 0)
                trimMacroEnd();
        }
        // The macro end comes first: followLowEnd() measures the least travel from the settled
        // macro end and uses it as the fixed point of its own stretch.
        if (changes_.macroEnd)
            followMacroEnd();
        if (changes_.lowest || changes_.infinity)
            followLowEnd();
        for (const auto entry : LensTable::positions())
            lens_.*entry = boundedPosition(lens_.*entry);
        return changes_;
    }

private:
    Position shareOfActuator(float share) const
    {
        return saturate<Position>(share * static_cast<float>(optics_.highestPosition - optics_.lowestPosition));
    }

    /// How much of `way` to go now: the logarithm of the evidence, and nothing without evidence, whose logarithm is no
    /// number of steps.
    Position stepAlong(Position way) const
    {
        // A way of 100 with a focus total of 20 gives ln 2000, a step of about 7.6 before
        // conversion. A way of 3 is not overshot, because the step is capped at the way. A
        // negative way counts as 0, so a target on the wrong side moves nothing.
        const std::uint32_t evidence = static_cast<std::uint32_t>(std::max(way, 0)) * moves_.focusTotal;
        return evidence == 0 ? 0 : std::min(saturate<Position>(std::log(static_cast<double>(evidence))), way);
    }

    void setInfinity(Position position)
    {
        lens_.infinity = position;
        // Compared with the former table, so that setting the same value raises no flag and run()
        // goes on to its next rule.
        changes_.infinity = position != before_.infinity;
    }

    void setMacroEnd(Position position)
    {
        lens_.macroEnd = position;
        changes_.macroEnd = position != before_.macroEnd;
    }

    void coverLivelyPositions()
    {
        setMacroEnd(std::max(lens_.macroEnd, livelyHighEnd_));
        changes_.lowest = lens_.lowest > livelyLowEnd_;
        lens_.lowest = std::min(lens_.lowest, livelyLowEnd_);
    }

    /// Towards whichever end of the actuator has more room.
    void widenNarrowRange()
    {
        // On a travel from 0 to 1000 the least range is 200. With infinity at 300 and the macro
        // end at 400 there is more room above, so the macro end goes to 500.
        const Position least = shareOfActuator(kLeastFocusingRange);
        if (lens_.macroEnd - lens_.infinity >= least)
            return;
        if (optics_.highestPosition - lens_.macroEnd >= lens_.infinity - optics_.lowestPosition)
            setMacroEnd(std::min(optics_.highestPosition, lens_.infinity + least));
        else
            setInfinity(std::max(optics_.lowestPosition + optics_.infinityMargin, lens_.macroEnd - least));
    }

    /// Infinity cannot lie where the lens does not move, and is unlikely to lie below everything ever focused on.
    void raiseInfinityToFirstUse()
    {
        const Position toLively = livelyLowEnd_ < lens_.macroEnd ? stepAlong(livelyLowEnd_ - lens_.infinity) : 0;
        setInfinity(lens_.infinity + std::max(toLively, stepAlong(moves_.lowestFocus - lens_.infinity)));
    }

    void moveInfinityToEstimate()
    {
        const Position estimate = moves_.infinityEstimate;
        // Infinity may pass the low lively end by the tolerance at most. From 200 towards an
        // estimate of 260 with a focus total of 20 the step is about 7, yet a ceiling of 203 stops
        // it there.
        const Position ceiling = livelyLowEnd_ + optics_.infinityTolerance;
        if (estimate > lens_.infinity && lens_.infinity != ceiling)
            setInfinity(std::min(lens_.infinity + stepAlong(estimate - lens_.infinity), ceiling));
        else if (estimate > 0 && estimate < lens_.infinity)
            setInfinity(std::min(lens_.infinity - stepAlong(lens_.infinity - estimate), ceiling));
    }

    void trimMacroEnd()
    {
        const Position highestLively = ends_.lively.high.outermost;
        if (highestLively < std::min(lens_.macroEnd, saturate<Position>(ends_.quiet.high.mean)))
            setMacroEnd(lens_.macroEnd - stepAlong(lens_.macroEnd - highestLively));
        // An end already below the ample one yields a negative way, hence no step, so this rule
        // cannot push the end outwards.
        const Position ampleEnd = std::max(lens_.lowest + shareOfActuator(kAmpleTravel), livelyHighEnd_);
        if (!changes_.any())
            setMacroEnd(lens_.macroEnd - stepAlong(lens_.macroEnd - ampleEnd));
    }

    /// Moves the entries between infinity and the macro end with an end that has moved, the more the nearer they are.
    void stretchEntries(Position fixedEnd, Position oldEnd, Position newEnd)
    {
        if (oldEnd == fixedEnd)
            return;
        for (Position* entry : {&lens_.at2800mm, &lens_.at1200mm, &lens_.at950mm, &lens_.at500mm, &lens_.at300mm,
                                &lens_.at100mm, &lens_.at85mm}) {
            // With the fixed end at 100 and the other going from 900 to 820, an entry at 500 takes
            // half the shift of -80 and lands on 460.
            const float shift = static_cast<float>(newEnd - oldEnd) * static_cast<float>(std::abs(*entry - fixedEnd)) /
                                static_cast<float>(std::abs(oldEnd - fixedEnd));
            *entry = boundedPosition(*entry + saturate<std::int64_t>(std::round(shift)));
        }
    }

    void followMacroEnd()
    {
        const Position leastEnd = lens_.lowest + shareOfActuator(kLeastTravel);
        // A trim that leaves too little travel is given back, though not beyond the old end: with
        // a least end of 450, a trim from 460 to 445 ends at 450, and one from 447 to 440 at 447.
        if (lens_.macroEnd < leastEnd)
            lens_.macroEnd = std::min(before_.macroEnd, leastEnd);
        stretchEntries(lens_.infinity, before_.macroEnd, lens_.macroEnd);
    }

    /// The lowest position and infinity move together.
    void followLowEnd()
    {
        if (changes_.lowest) {
            lens_.infinity += lens_.lowest - before_.lowest;
        } else {
            lens_.lowest += lens_.infinity - before_.infinity;
            if (lens_.infinity > optics_.infinityMargin)
                lens_.lowest = std::min(lens_.lowest, lens_.infinity - optics_.infinityMargin);
        }

        const Position highestLowest = lens_.macroEnd - shareOfActuator(kLeastTravel);
        if (lens_.lowest > highestLowest) {
            // The lowest position goes back down as far as the least travel asks, but not below
            // its old place. Infinity is then worked out afresh from the old table, so that both
            // have moved equally.
            lens_.lowest = std::max(before_.lowest, highestLowest);
            lens_.infinity = before_.infinity + lens_.lowest - before_.lowest;
        }
        stretchEntries(lens_.macroEnd, before_.infinity, lens_.infinity);
    }

    LensTable& lens_;
    const LensTable before_;
    const Optics& optics_;
    const MoveRecord& moves_;
    const EndsRecord& ends_;
    const Position livelyLowEnd_; ///< above every position until one has been measured
    const Position livelyHighEnd_;
    TableChanges changes_;
};

} // namespace

TableChanges updateLensTable(LensTable& lens, const Optics& optics, const MoveRecord& moves, const EndsRecord& ends)
{
    return TableUpdate(lens, optics, moves, ends).run();
}

} // namespace qv::aiq::af
