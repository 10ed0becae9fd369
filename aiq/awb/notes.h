// The makernote records of white balance. None is scrambled.
#pragma once

#include "aiq/awb/plane.h"
#include "tuning/makernote.h"

#include <array>

namespace qv::aiq::awb {

namespace note {
// At creation.
constexpr qv_mkn_dnid kTuning = 79;
constexpr qv_mkn_dnid kHasLocus = 99;
// The result.
constexpr qv_mkn_dnid kCct = 14;
constexpr qv_mkn_dnid kColorMatrix = 29;
constexpr qv_mkn_dnid kDistance = 80;
constexpr qv_mkn_dnid kWhiteAndPreferred = 81;
constexpr qv_mkn_dnid kMethod = 92;
// Frames lit by the flash.
constexpr qv_mkn_dnid kFlashShare = 45;
constexpr qv_mkn_dnid kFlashEstimate = 47;
constexpr qv_mkn_dnid kFlashEstimateClamped = 48;
constexpr qv_mkn_dnid kFlashWhite = 82;
constexpr qv_mkn_dnid kAmbientWhite = 83;
constexpr qv_mkn_dnid kFlashLevels = 84;
// Refinement.
constexpr qv_mkn_dnid kBandMean = 85;
// Equal to kBandMean when that mean is within the inner band by B/G. If no cell fell in a band,
// both repeat kEstimateClamped.
constexpr qv_mkn_dnid kBandMeanClamped = 86;
constexpr qv_mkn_dnid kEstimateClamped = 87;
constexpr qv_mkn_dnid kEstimate = 88;
constexpr qv_mkn_dnid kInnerOutline = 89;
// A record of fixed length for a given locus: the used vertices, the first one again to close the
// ring, then blank points.
constexpr qv_mkn_dnid kCctRange = 90;
constexpr qv_mkn_dnid kBrightness = 91;
constexpr qv_mkn_dnid kLocusTables = 97;
// In the order of kLocusTables, the lower table before the upper.
constexpr qv_mkn_dnid kLocusTableWeights = 98;
constexpr qv_mkn_dnid kGreyEvidence = 126;
// Skin.
constexpr qv_mkn_dnid kWhiteAfterSkin = 93;
constexpr qv_mkn_dnid kWhiteBeforeSkin = 94;
constexpr qv_mkn_dnid kSkinColor = 95;
constexpr qv_mkn_dnid kNearestSkinColor = 96;
// Smoothing.
constexpr qv_mkn_dnid kFilterSamples = 100;
constexpr qv_mkn_dnid kFilterCount = 101;
constexpr qv_mkn_dnid kFilterPosition = 102;
} // namespace note

// Writes the two ratios only. The point's tag is left out, unlike in kInnerOutline, which stores
// whole points.
inline void notePoint(const tuning::Makernote& makernote, qv_mkn_dnid name, const Point& p)
{
    makernote.add(QV_MKN_FMT_F32, name, std::array{p.x, p.y});
}

} // namespace qv::aiq::awb
