// A face is a colour reference of its own. When a white point would render its skin a little outside the acceptable
// colours, the white point is moved to bring it back; skin far outside is taken not to be skin.
#pragma once

#include "aiq/awb/awb_tuning.h"
#include "aiq/awb/plane.h"
#include "aiq/statistics/frame_statistics.h"
#include "tuning/makernote.h"

namespace qv::aiq::awb {

class SkinTone {
public:
    /// `tuning` must outlive this. Without a record, or without skin colours in it, nothing is ever corrected.
    SkinTone(const Tuning& tuning, const Record* record, tuning::Makernote makernote);

    /// Goes by the first face alone.
    Point correct(const FrameStatistics& frame, const Point& white) const;

private:
    std::optional<Point> skinColor(const FrameStatistics& frame) const;
    std::optional<Point> whiteForSkin(const FrameStatistics& frame, const Point& white, const Point& skin) const;
    float strengthAt(float distance) const;

    const Tuning& tuning_;
    tuning::Makernote makernote_;
    chroma::Polygon acceptable_; ///< after white balance and colour correction
};

} // namespace qv::aiq::awb
