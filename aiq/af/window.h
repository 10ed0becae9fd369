// What auto focus knows about one window: the curves of its two sharpness filters and its brightness.
//
// Filter A decides nearly everything. Filter B is the second opinion on where a peak lies.
#pragma once

#include "aiq/af/quantities.h"

namespace qv::aiq::af {

enum class Filter { A, B };

/// The top of a curve, and a bracket of positions that is sure to hold it.
struct Peak {
    Position position = 0;
    Position low = 0;
    Position high = 0;

    Position width() const { return high - low; }
    bool whollyAbove(const Peak& other) const { return other.high < low; }
    bool overlaps(const Peak& other) const { return !whollyAbove(other) && !other.whollyAbove(*this); }
};

/// One filter's focus value over time.
struct Curve {
    FrameRing<Level, 4> history;
    Level value = 0;
    Level previous = 0; ///< one frame ago

    // The change since the frame before, in both signs. No change is stored as 1 in both, so that they can divide.
    Level rise = 1;
    Level fall = 1;
    Level lastRise = 1;
    Level lastFall = 1;

    Level max = 0;   ///< since the search last turned
    Level min = 0;   ///< since the search started
    Level climb = 0; ///< the largest height above `min` reached while rising

    Peak peak;
    Peak previousPeak; ///< as it stood when the search last turned

    // An unchanged value is both rising and falling.
    bool rising() const { return rise > 0; }
    bool falling() const { return fall > 0; }

    /// By more than 1 / `divisor` of the value.
    bool risesBy(int divisor) const { return rise > value / divisor; }
    bool fallsBy(int divisor) const { return fall > value / divisor; }

    bool atMax() const { return value == max; }
    bool justLeftMax() const { return previous == max; }
    Level belowMax() const { return max - value; }

    /// How far the peak has moved towards macro since the search last turned.
    Position peakShift() const { return peak.position - previousPeak.position; }
};

/// The sum of the window's luma over time.
struct Brightness {
    FrameRing<Level, 4> history;
    Level value = 0;
    Level previous = 0;
    Level change = 0; ///< since the frame before, without sign
    Level lastChange = 0;
};

enum class Trend { Falling, Flat, Rising };

struct Window {
    Curve a;
    Curve b;
    Brightness brightness;

    // The rest describes curve A.
    Level noise = 0;     ///< its largest range over four frames
    Level searchMax = 0; ///< since the search started
    Level lastTop = 0;   ///< the highest value from which it fell; at first the value at the start or the turn
    Level gain = 0;      ///< how far it has risen above lastTop
    Level drop = 0;      ///< its largest depth below the maximum
    Level gainBeforeTurn = 0;
    Level dropBeforeTurn = 0;
    Trend trend = Trend::Flat;
    Trend lastTrend = Trend::Flat;
    int netTrend = 0; ///< rising frames less falling frames, while the lens goes to and fro

    Level spread() const { return searchMax - a.min; }
    const Curve& curve(Filter filter) const { return filter == Filter::A ? a : b; }
};

} // namespace qv::aiq::af
