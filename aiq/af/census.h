// Counts of the windows that behave in some way in this frame. A window counts for every threshold that it passes.
#pragma once

#include "aiq/af/quantities.h"

namespace qv::aiq::af {

/// Windows by the size of a feature of their curve, against its maximum.
struct CurveCounts {
    int over32nd = 0;
    int over24th = 0;
    int over18th = 0;
    int over7th = 0;

    void add(Level size, Level maximum)
    {
        over32nd += size > maximum / 32;
        over24th += size > maximum / 24;
        over18th += size > maximum / 18;
        over7th += size > maximum / 7;
    }
};

/// Windows by their change since the frame before, against their value.
struct ChangeCounts {
    int slight = 0; ///< by any amount that stands out from the noise
    int over54th = 0;
    int over42nd = 0;
    int over32nd = 0;
    int over18th = 0;

    void add(Level change, Level value)
    {
        over54th += change > value / 54;
        over42nd += change > value / 42;
        over32nd += change > value / 32;
        over18th += change > value / 18;
    }
};

/// Windows by the grade of their focus value. Each is in one bin.
struct ContrastHistogram {
    int belowLow = 0;
    int low = 0; ///< from contrast::kLow up to kGood
    int good = 0;
    int strong = 0;
    int high = 0; ///< and above

    int total() const { return belowLow + low + good + strong + high; }
};

/// How much there is to focus on, over all windows.
enum class SceneDetail { Blank, Faint, Soft, Average, Detailed, Rich };

struct Census {
    // The curves of the search so far. They outlast it.
    CurveCounts climb;
    CurveCounts drop;
    CurveCounts spread;
    CurveCounts dropTowardsMacro; ///< on the last frame of the first pass, if that went towards macro

    // The last step.
    ChangeCounts rising;
    ChangeCounts falling;
    ChangeCounts fallingFromHigh; ///< those of the falling windows that have high contrast
    ChangeCounts brightnessChange;
    ChangeCounts risingBefore; ///< one frame ago
    ChangeCounts fallingBefore;

    ContrastHistogram histogram;
    SceneDetail detail = SceneDetail::Average;

    // Of the windows' maxima in ascending order, the one at a third and the one at seven eighths.
    Level modestMax = 0;
    Level leadingMax = 0;
};

} // namespace qv::aiq::af
