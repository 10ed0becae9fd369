// Measures the spacing of flicker bands in a profile of rows.
//
// The profile swings about zero. The tracker walks along it from extremum to extremum, and wherever three in a row
// look like one period of a regular wave, it books their distances as half-periods. A half-period that disagrees with
// those before it wipes their sum, so only a profile that is regular throughout adds up to much.
#pragma once

#include <cstdint>
#include <span>

namespace qv::aiq::ae {

/// Distances between extrema, in rows.
struct HalfPeriods {
    float sum = 0;
    int count = 0;

    float mean() const { return count > 0 ? sum / static_cast<float>(count) : 0; }
};

struct BandSpacing {
    HalfPeriods rising;  ///< from a minimum to the next maximum
    HalfPeriods falling; ///< from a maximum to the next minimum

    bool hasBothSlopes() const { return rising.count > 0 && falling.count > 0; }

    /// The mean half-period of the slopes that were seen; 0 without any.
    float halfPeriod() const { return (rising.mean() + falling.mean()) / (hasBothSlopes() ? 2.0f : 1.0f); }

    /// The same from half-periods that together span more than `rows`; 0 if they do not.
    float halfPeriodCovering(float rows) const;
};

/// What counts as a band.
struct BandCriteria {
    std::int32_t amplitude; ///< a swing must be more than twice this
    float tolerance;        ///< by which share a half-period may differ from the others
    int evenness;           ///< two like extrema may differ by 1 / evenness of the two swings between them
    bool ignoreRipple;      ///< turn only beyond the amplitude
    bool onePeriodAtMost;   ///< the profile is so short that a single slope has to do
};

/// The values of `profile` lie within +-2^28.
BandSpacing measureBandSpacing(std::span<const std::int32_t> profile, const BandCriteria& criteria);

} // namespace qv::aiq::ae
