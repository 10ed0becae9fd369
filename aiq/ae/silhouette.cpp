/*
 * Scores how much two projections of a region look like a head on shoulders, and gives the head's
 * extent in each. Across the body, findHeadBump takes the longest run above the mean, trims it,
 * walks down both slopes to the shoulders and tests the proportions. Along the body,
 * findShoulderStep looks for the neck and for a widening after it. judgeSilhouette passes each of
 * them the length of the other profile as full scale and multiplies their scores with two tests of
 * how the head sizes agree. Since all of it is a product, one test that gives 0 makes the whole
 * score 0.
 */
#include "aiq/ae/silhouette.h"

#include "aiq/ae/fixed_point.h"
#include "common/maths.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace qv::aiq::ae {

namespace {

using Profile = std::span<const int>;

/// Enormous, not undefined, for a divisor of 0.
float ratio(double dividend, double divisor)
{
    return static_cast<float>(dividend / std::max(divisor, 1e-9));
}

/// Of an empty range, its first entry.
float meanOf(Profile profile, int first, int last)
{
    const Profile range = profile.subspan(first, std::max(last - first + 1, 1));
    return ratio(std::accumulate(range.begin(), range.end(), 0.0), static_cast<double>(range.size()));
}

// ---- Across the body

struct Bump {
    float score = 0;
    Extent head;
    Extent shoulders;
};

Extent occupiedPart(Profile profile)
{
    // In a profile of zeros `first` climbs to the end, and the part is the last position alone.
    Extent part{0, static_cast<int>(profile.size()) - 1};
    while (part.first < part.last && profile[part.first] == 0)
        ++part.first;
    while (part.last > part.first && profile[part.last] == 0)
        --part.last;
    return part;
}

Extent longestRunAbove(Profile profile, Extent body, int level)
{
    // A run needs two positions to replace this initial extent, so a lone peak leaves one that
    // counts as empty. Of equally long runs the first stays. With a level of 3, the profile 1 5 6
    // 1 7 7 7 gives 4..6.
    Extent longest;
    for (int first = body.first, i = body.first; i <= body.last; ++i) {
        if (profile[i] <= level)
            first = i + 1;
        else if (i - first > longest.last - longest.first)
            longest = {first, i};
    }
    return longest;
}

/// Cuts off ends that do not rise towards the middle.
Extent trimmed(Profile profile, Extent run)
{
    // Equal neighbours are cut off too, so a flat run shrinks until it is empty. The test for
    // empty also keeps the neighbour's index within the run.
    while (!run.empty() && profile[run.first + 1] <= profile[run.first])
        ++run.first;
    while (!run.empty() && profile[run.last - 1] <= profile[run.last])
        --run.last;
    return run;
}

/// Walks from `from` towards `end` for as long as the profile does not climb again by more than `slack`.
int footOfSlope(Profile profile, int from, int end, int slack)
{
    // If `from` is already at `end` the step comes out as -1, but the loop then ends before using
    // it.
    const int step = end > from ? 1 : -1;
    int lowest = profile[from];
    // The slack counts from the lowest value so far, not from the last one, so a slow climb also
    // ends the walk. With a slack of 2, the profile 9 6 5 7 8 stops at the 7.
    for (; from != end && profile[from + step] <= lowest + slack; from += step)
        lowest = std::min(lowest, profile[from + step]);
    return from;
}

/// By how much the head falls short of the half ellipse of its width and height. Dents near the top count most.
float dentOf(Profile profile, Extent head, float base, float height)
{
    // Not 0, because findHeadBump has turned away empty heads, and others span at least two
    // positions.
    const float halfWidth = static_cast<float>(head.last - head.first) / 2;
    float dent = 0;
    for (int i = head.first; i <= head.last; ++i) {
        const float offCentre = static_cast<float>(i - head.first) / halfWidth - 1;
        // Rounding may take the difference just below 0 at the edges, where the root would be NaN.
        const float ellipse = height * std::sqrt(std::max(1 - offCentre * offCentre, 0.0f));
        const float shortfall = std::max(ellipse - (static_cast<float>(profile[i]) - base), 0.0f);
        // The weight is 2 in the middle and 0 at the edges. Counts beyond the ellipse are no
        // shortfall and do not make up for dents.
        dent += shortfall * shortfall * 2 * ellipse / height;
    }
    return dent;
}

/// `fullScale` is the count of a position that the region fills.
Bump findHeadBump(Profile profile, int fullScale)
{
    const int length = static_cast<int>(profile.size());
    const Extent body = occupiedPart(profile);
    const float base = meanOf(profile, body.first, body.last);
    // The threshold lies 3% of full scale above the mean of the occupied part, so a flat profile
    // has no run.
    const Extent run = longestRunAbove(profile, body, truncated(0.03 * fullScale + base));
    const Extent head = trimmed(profile, run);
    // The head must lie strictly inside the body: the means beside it, taken further down, need a
    // position on either side.
    if (run.length() < truncated(0.08 * length) || head.empty() || head.first <= body.first || head.last >= body.last)
        return {};

    const int slack = truncated(0.08 * fullScale);
    // The walks may leave the occupied part and go on to the ends of the profile.
    const Extent shoulders{footOfSlope(profile, head.first, 0, slack),
                           footOfSlope(profile, head.last, length - 1, slack)};
    // Both sides include the edge of the head itself, so they are at least 1.
    const int nearSide = head.first - shoulders.first + 1;
    const int farSide = shoulders.last - head.last + 1;
    // Above 0, since the whole head lies above the threshold and that is not below the base.
    // dentOf divides by it.
    const float height = static_cast<float>(std::ranges::max(profile.subspan(head.first, head.length()))) - base;
    // Leaves out the two edge positions. For a head of just two positions the range is empty, and
    // meanOf takes the second.
    const float crown = meanOf(profile, head.first + 1, head.last - 1);

    const auto sideFits = [&](int side) { return trapezoid(ratio(side, length), 0.02f, 0.05f, 0.45f, 0.5f); };
    const auto standsAbove = [&](int first, int last) {
        return rampUp(ratio(crown, meanOf(profile, first, last)), 1.5f, 1.7f);
    };
    const float headSized = trapezoid(ratio(head.length(), std::max(length, fullScale)), 0.05f, 0.1f, 0.35f, 0.4f);
    const float shouldersFit = sideFits(nearSide) * sideFits(farSide) *
                               trapezoid(ratio(nearSide + farSide, head.length()), 0.15f, 0.25f, 2.85f, 3.35f);
    // Half the width against the height: a head with 20 positions from edge to edge and a height
    // of 16 gives 0.625, while a half circle gives 1 and is too flat.
    const float upright = rampDown(ratio((head.last - head.first) / 2.0, height), 0.8f, 0.9f);
    const float tall = rampUp(ratio(crown, fullScale), 0.4f, 0.5f);
    // If a walk did not leave the head, its range is empty and meanOf falls back on a single
    // position at the head's edge.
    const float distinct = standsAbove(shoulders.first, head.first - 1) * standsAbove(head.last + 1, shoulders.last);
    const float round = rampDown(ratio(dentOf(profile, head, base, height), head.length()), 7.5f, 8.0f);
    return {headSized * shouldersFit * upright * tall * distinct * round, head, shoulders};
}

// ---- Along the body

struct ShoulderStep {
    float score = 0;
    Extent head;
};

/// The last position that is narrower than the body's mean, or the one before the shoulders if they come late.
int findNeck(Profile profile, int top, int fullScale, int searchEnd)
{
    const int length = static_cast<int>(profile.size());
    const float meanWidth = meanOf(profile, top, length - 1);
    int neck = 0;
    for (int i = top; i < length; ++i) {
        if (static_cast<float>(profile[i]) < meanWidth)
            neck = i;
    }
    // Unless it lies in the last fifth, the neck moves on to just before the first clear widening.
    // With a full scale of 100 and a neck 30 wide, that is the position before the first one of at
    // least 34.
    if (neck < truncated(0.8 * length)) {
        for (int i = neck + 1; i < searchEnd; ++i) {
            if (profile[i] >= profile[neck] + 0.04 * fullScale)
                return i - 1;
        }
    }
    return neck;
}

/// The profile runs from head to feet. If it was `reversed` for that, the head is given in the order before.
ShoulderStep findShoulderStep(Profile profile, int fullScale, bool reversed)
{
    const int last = static_cast<int>(profile.size()) - 1;
    const int end = reversed ? last : last + 1;
    int top = 0;
    while (top < last && profile[top] <= truncated(0.08 * fullScale))
        ++top;
    const int neck = findNeck(profile, top, fullScale, end);
    if (top >= neck)
        return {};

    // In a profile of 10 positions, a head at 1..3 becomes 6..8.
    const Extent head = reversed ? Extent{last - neck, last - top} : Extent{top, neck};
    const float torsoPerHead = ratio(end - neck, head.length());
    // A longer torso has to widen more: by 1.25 up to 0.35 head lengths of torso, by 1.61 from
    // 0.65 on.
    const float leastWidening = 1.25f + 0.36f * rampUp(torsoPerHead, 0.35f, 0.65f);
    // The neck counts in both means.
    const float widening = ratio(meanOf(profile, neck, last), meanOf(profile, top, neck));

    const float clearOfEdge = rampUp(ratio(reversed ? head.last : head.first, last), 0.0f, 0.05f);
    const float torsoFits = trapezoid(torsoPerHead, 0.05f, 0.15f, 1.15f, 1.3f);
    const float headLong = rampUp(ratio(head.length(), last + 1), 0.25f, 0.35f);
    return {clearOfEdge * torsoFits * headLong * rampUp(widening, leastWidening, leastWidening + 0.05f), head};
}

} // namespace

Silhouette judgeSilhouette(std::span<const int> across, std::span<int> along, bool reversed)
{
    // From here on both cases run from head to feet; findShoulderStep turns the indices of the
    // head back.
    if (reversed)
        std::ranges::reverse(along);
    const Bump bump = findHeadBump(across, static_cast<int>(along.size()));
    const ShoulderStep step = findShoulderStep(along, static_cast<int>(across.size()), reversed);
    // Ties the two views together: the head must be about as long along the body as it is wide
    // across it, and not too short against the shoulders. 30 along and 28 across give 1.07, beyond
    // the end of the first ramp.
    const float proportions = rampUp(ratio(step.head.length(), bump.head.length()), 0.9f, 1.0f) *
                              rampUp(ratio(step.head.length(), bump.shoulders.length()), 0.2f, 0.3f);
    return {bump.score * step.score * proportions, bump.head, step.head};
}

} // namespace qv::aiq::ae
