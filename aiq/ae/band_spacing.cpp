/*
 * Finds the spacing of light and dark bands by walking once through a profile of rows. BandTracker
 * follows the slope, and each turn from rising to falling or back completes an extremum. Three
 * extrema in a row make up a period, which is booked as a rising and a falling half if it is
 * strong, even and symmetric enough. Halves that contradict the earlier ones cancel their kind, so
 * an irregular profile ends up without a spacing. Callers then ask halfPeriodCovering() for a
 * result that rests on enough rows.
 */
#include "aiq/ae/band_spacing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qv::aiq::ae {

namespace {

/// The two halves of a period may differ by less than this share of it.
constexpr float kMaxAsymmetry = 0.667f;

struct Extremum {
    std::int32_t value;
    int position = 0; ///< 0: not found
};

// A running maximum starts at 0 and so never becomes negative, which rises() relies on.
constexpr Extremum kNoMaximum{0};
constexpr Extremum kNoMinimum{0x01010101};

std::int32_t swing(Extremum from, Extremum to)
{
    return std::abs(from.value - to.value);
}

bool isSymmetric(float rise, float fall)
{
    // Admits halves up to about 1 to 5: 10 and 50 rows pass (40 < 40.02), 10 and 51 do not (41 >
    // 40.7).
    return std::abs(rise - fall) < kMaxAsymmetry * (rise + fall);
}

/// Extrema come in the order previousMaximum_, previousMinimum_, lastMaximum_, minimum_, maximum_.
class BandTracker {
public:
    // Reads the first row, so the profile must not be empty. That row serves as the first minimum,
    // at position 0.
    BandTracker(std::span<const std::int32_t> profile, const BandCriteria& criteria)
        : profile_(profile), criteria_(criteria), minimum_{profile[0]}
    {
    }

    BandSpacing run()
    {
        // Starts at 1 because each row is compared with the one before. A profile of one row gives
        // an empty spacing.
        for (int position = 1; position < std::ssize(profile_); ++position) {
            if (rises(position))
                stepUp(position);
            else
                stepDown(position);
        }
        return spacing_;
    }

private:
    enum class Slope { Unknown, Rising, Falling };

    bool rises(int position) const
    {
        const std::int32_t value = profile_[position];
        const std::int32_t before = profile_[position - 1];
        // An equal value continues a rise; otherwise it counts as falling.
        const bool up = value > before || (value == before && slope_ == Slope::Rising);
        if (!criteria_.ignoreRipple)
            return up;

        const std::int32_t amplitude = criteria_.amplitude;
        // After a crest of at least the amplitude, a climb counts only once it reaches the
        // amplitude on the positive side. With amplitude 10 and a crest of 40, going from -12 to
        // -8 is still falling.
        if (up) {
            const Extremum& crest = crests_ > 0 ? lastMaximum_ : maximum_;
            return crest.value < amplitude || value >= amplitude;
        }
        // A dip on the way out of a trough is no turn. A maximum is never negative, so the value alone tells.
        return minimum_.value < -amplitude && maximum_.value < amplitude && value >= -amplitude;
    }

    /// Whether the extremum has just been equalled for the first time: it then moves into its plateau.
    bool entersPlateau(Extremum extremum, int position) const
    {
        // Moves the position only once: if rows 5, 6 and 7 are equal, the extremum ends up on row
        // 6, however long the plateau goes on.
        return profile_[position] == extremum.value && profile_[position - 1] == extremum.value &&
               (position < 2 || profile_[position - 2] != extremum.value);
    }

    void stepUp(int position)
    {
        if (profile_[position] > maximum_.value || entersPlateau(maximum_, position))
            maximum_ = {profile_[position], position};
        // The trough is complete, and minimum_ still holds it. Before the first crest there is no
        // period to close, so the fall is only noted for takeLoneRise().
        if (slope_ == Slope::Falling) {
            if (crests_ == 0)
                startedFalling_ = true;
            else
                closePeriodAtMinimum();
        }
        slope_ = Slope::Rising;
    }

    void stepDown(int position)
    {
        if (slope_ == Slope::Rising) {
            ++crests_;
            // Shifts the extrema by one place, oldest first; another order would overwrite a value
            // before it is passed on. The running pair is then reset for the next period.
            previousMaximum_ = lastMaximum_;
            previousMinimum_ = minimum_;
            lastMaximum_ = maximum_;
            minimum_ = kNoMinimum;
            maximum_ = kNoMaximum;
            // A period from maximum to maximum needs two crests.
            if (crests_ > 1)
                closePeriodAtMaximum();
            else if (startedFalling_ && criteria_.onePeriodAtMost)
                takeLoneRise();
        }
        // Follows the reset above, so the row that turned the slope can already be the new
        // minimum.
        if (profile_[position] < minimum_.value || entersPlateau(minimum_, position))
            minimum_ = {profile_[position], position};
        slope_ = Slope::Falling;
    }

    /// Between the rows: towards the neighbour that is nearer in value.
    float refined(Extremum extremum) const
    {
        const int row = extremum.position;
        if (row == 0)
            return 0;
        // With 30, 40 and 36 on rows 19 to 21, toNext is 4 and toPrevious 10, giving 20 + 6 / 20 =
        // 20.3. Row + 1 exists because an extremum is measured only after a later row has turned
        // the slope. Equal neighbours would divide by zero, hence the test of steeper.
        const auto toNext = static_cast<float>(std::abs(extremum.value - profile_[row + 1]));
        const auto toPrevious = static_cast<float>(std::abs(extremum.value - profile_[row - 1]));
        const float steeper = std::max(toNext, toPrevious);
        return static_cast<float>(row) - (steeper > 0 ? (toNext - toPrevious) / (2 * steeper) : 0);
    }

    float distance(Extremum from, Extremum to) const { return refined(to) - refined(from); }

    bool crossesZero(Extremum minimum, Extremum maximum) const
    {
        return minimum.value < 0 && maximum.value > 0 && swing(minimum, maximum) > 2 * criteria_.amplitude;
    }

    /// By how much the outer two of three extrema may differ.
    std::int32_t allowedUnevenness(Extremum first, Extremum middle, Extremum last) const
    {
        // The middle extremum weighs double. For -30, 40 and -34 with an evenness of 4, the limit
        // is 144 / 4 = 36; a higher evenness is stricter.
        return (std::abs(first.value) + 2 * std::abs(middle.value) + std::abs(last.value)) / criteria_.evenness;
    }

    // Accepts the only rise of a profile that started falling. No second half confirms it, so it
    // needs twice the usual swing.
    void takeLoneRise()
    {
        if (!crossesZero(previousMinimum_, lastMaximum_) ||
            swing(previousMinimum_, lastMaximum_) <= 4 * criteria_.amplitude)
            return;
        // Lets bookPeriod() see that this rise is already counted.
        lastClosing_ = lastMaximum_.position;
        spacing_.rising.sum += distance(previousMinimum_, lastMaximum_);
        ++spacing_.rising.count;
    }

    void closePeriodAtMinimum()
    {
        if (!crossesZero(minimum_, lastMaximum_))
            return;
        const float rise = distance(previousMinimum_, lastMaximum_);
        const float fall = distance(lastMaximum_, minimum_);
        // Judged by value: a trough equal to the first row is treated as cut off by the edge, so
        // the rise from it is not trusted to be whole.
        const bool startsAtEdge = previousMinimum_.value == profile_[0];
        const bool even =
            swing(previousMinimum_, minimum_) <= allowedUnevenness(previousMinimum_, lastMaximum_, minimum_);

        if (crossesZero(previousMinimum_, lastMaximum_) && even && isSymmetric(rise, fall) && !startsAtEdge) {
            bookPeriod(spacing_.rising, rise, lastMaximum_, spacing_.falling, fall, minimum_);
        } else if (crests_ == 1 && startsAtEdge && criteria_.onePeriodAtMost) {
            // Keeps just the fall. At the first crest no fall can have been booked yet, so the sum
            // is set rather than added to.
            lastClosing_ = minimum_.position;
            spacing_.falling = {fall, spacing_.falling.count + 1};
        }
    }

    void closePeriodAtMaximum()
    {
        // The trough must stand out against the maxima on both sides.
        if (!crossesZero(previousMinimum_, previousMaximum_) || !crossesZero(previousMinimum_, lastMaximum_))
            return;
        const float fall = distance(previousMaximum_, previousMinimum_);
        const float rise = distance(previousMinimum_, lastMaximum_);
        const bool even =
            swing(previousMaximum_, lastMaximum_) < allowedUnevenness(previousMaximum_, previousMinimum_, lastMaximum_);
        if (even && isSymmetric(rise, fall))
            bookPeriod(spacing_.falling, fall, previousMinimum_, spacing_.rising, rise, lastMaximum_);
    }

    /// Periods overlap by a half: the first half is booked unless it ended the period before.
    void bookPeriod(HalfPeriods& firstKind, float firstHalf, Extremum middle, HalfPeriods& secondKind, float secondHalf,
                    Extremum end)
    {
        // Compares the whole period with the usual one, in whole rows. With a usual 20, a new 21.5
        // and a tolerance of 0.1, the difference is 1 and the limit 2.05, so they agree, and
        // book() then accepts uneven halves.
        if (spacing_.hasBothSlopes()) {
            const float period = firstHalf + secondHalf;
            const float usual = spacing_.rising.mean() + spacing_.falling.mean();
            const float meanOfBoth = std::trunc(std::abs(period + usual)) / 2;
            periodAgrees_ = std::trunc(std::abs(period - usual)) < criteria_.tolerance * meanOfBoth;
        }
        // If the last period ended at row 40 and the new one has its middle there, the first half
        // is already in the sum.
        if (firstKind.count == 0 || lastClosing_ != middle.position)
            book(firstKind, firstHalf);
        book(secondKind, secondHalf);
        lastClosing_ = end.position;
    }

    void book(HalfPeriods& kind, float halfPeriod) const
    {
        const HalfPeriods extended{kind.sum + halfPeriod, kind.count + 1};
        const bool agrees = std::abs(kind.mean() - halfPeriod) < criteria_.tolerance * extended.mean() || periodAgrees_;
        // The first half period is taken as it comes. One that disagrees sets the sum to 0 but
        // leaves the count, and since a sum of 0 is never extended, that slope stays discarded for
        // the rest of the profile.
        if (kind.count == 0 || (agrees && kind.sum > 0))
            kind = extended;
        else
            kind.sum = 0;
    }

    std::span<const std::int32_t> profile_;
    BandCriteria criteria_;
    BandSpacing spacing_;

    Extremum previousMaximum_ = kNoMaximum;
    Extremum previousMinimum_ = kNoMinimum;
    Extremum lastMaximum_ = kNoMaximum;
    Extremum minimum_;
    Extremum maximum_ = kNoMaximum;
    Slope slope_ = Slope::Unknown;
    int crests_ = 0;       ///< maxima passed
    int lastClosing_ = -1; ///< where the last booked slope ended
    bool startedFalling_ = false;
    bool periodAgrees_ = false; ///< with the periods before it, even if its halves do not
};

} // namespace

float BandSpacing::halfPeriodCovering(float rows) const
{
    // Prefers both slopes together: sums of 40 and 35 cover 60 rows, though neither does alone.
    // Failing that, one slope must cover them by itself, falling before rising; 0 means that no
    // spacing was found.
    if (hasBothSlopes() && rising.sum + falling.sum > rows)
        return halfPeriod();
    if (falling.sum > rows)
        return falling.mean();
    return rising.sum > rows ? rising.mean() : 0;
}

BandSpacing measureBandSpacing(std::span<const std::int32_t> profile, const BandCriteria& criteria)
{
    return profile.empty() ? BandSpacing() : BandTracker(profile, criteria).run();
}

} // namespace qv::aiq::ae
