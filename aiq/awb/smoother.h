// Smooths the white point over the last second or so, and tells how far the latest frames still are from the result.
#pragma once

#include "aiq/awb/awb_tuning.h"
#include "aiq/awb/plane.h"
#include "common/temporal_filter.h"
#include "tuning/makernote.h"

namespace qv::aiq::awb {

class Smoother {
public:
    /// `tuning` must outlive the smoother.
    explicit Smoother(const Tuning& tuning);

    void push(const Point& white, std::uint64_t timeUs, qv_aiq_frame_kind kind);
    void forget() { filter_.reset(); }

    /// kUnity while there is no sample.
    Point white() const;
    std::uint32_t frameCount() const { return filter_.count(); }

    /// 0 settled, 1 far.
    float convergenceDistance() const;

    void writeNotes(const tuning::Makernote& makernote);

private:
    float windowSeconds(qv_aiq_frame_kind kind) const;

    const Tuning& tuning_;
    TemporalFilter<float> filter_;
    std::vector<float> notedSamples_;
};

} // namespace qv::aiq::awb
