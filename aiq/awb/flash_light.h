// A flash frame is lit by two lights. Its white point lies between theirs, by how much the flash has brightened it.
#pragma once

#include "aiq/awb/awb_tuning.h"
#include "aiq/awb/plane.h"
#include "aiq/statistics/frame_statistics.h"
#include "tuning/makernote.h"

namespace qv::aiq::awb {

/// By the pre-flash or the main flash; a torch counts as ambient light.
bool isLitByFlash(const FrameStatistics& frame);

class FlashLight {
public:
    /// `tuning` must outlive this.
    FlashLight(const Tuning& tuning, const tuning::Characterisation& cmc, tuning::Makernote makernote);

    /// Nothing when the module's flash was not calibrated.
    std::optional<Point> calibratedWhite() const;

    /// `estimate` is the flash frame's own, and `ambient` the white point before it.
    Point whiteOf(const FrameStatistics& frame, const std::optional<Point>& estimate, const Point& ambient) const;

private:
    float shareOf(const FrameStatistics& frame) const;

    const Tuning& tuning_;
    tuning::Makernote makernote_;
    Point white_ = kUnity;
    chroma::Polygon gamut_; ///< the white points that the flash can give
};

} // namespace qv::aiq::awb
