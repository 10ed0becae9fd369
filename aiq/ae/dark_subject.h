// Looks for a person who stands dark against a bright background.
//
// A valley of the luma histogram parts dark from bright. Of the dark regions, the best in size and position is scored
// for its contrast and for being shaped like a head and shoulders. A doubtful one is grown again from a higher valley,
// in case the first cut through it.
#pragma once

#include "aiq/ae/dark_regions.h"
#include "aiq/statistics/frame_statistics.h"
#include "common/temporal_filter.h"
#include "tuning/makernote.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qv::aiq::ae {

struct DarkSubject {
    float score = 0;     ///< 0..1
    float meanLevel = 0; ///< of the head where one was made out, else of the whole region
    std::uint32_t cellCount = 0;
};

class DarkSubjectDetector {
public:
    /// To be registered with the statistics: the level of a seed, and the bounds of the search for a valley.
    static constexpr float kSeedPercentile = 0.12f;
    static constexpr std::array kValleyPercentiles{0.3f, 0.4f, 0.5f, 0.6f};

    DarkSubjectDetector(GridSize maxGrid, const tuning::Makernote& makernote);

    DarkSubject detect(const FrameStatistics& frame);

private:
    class Judge;

    DarkRegion bestRegion(const Judge& judge, int seedLevel);
    DarkSubject subjectOf(const DarkRegion& region, const Judge& judge, const LumaMap& luma);
    void record(const DarkSubject& subject) const;

    tuning::Makernote makernote_;
    TemporalFilter<std::int32_t> darkLevel_;
    DarkRegions regions_;
    std::vector<int> projections_; ///< the counts of the columns, then of the rows
};

} // namespace qv::aiq::ae
