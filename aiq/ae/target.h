// The mean level that the picture should have, and the total exposure that would give it.
//
// The first guess puts the highlights just below white. It is raised if that would drown the shadows, held within the
// range of the mid-tones, and then corrected for a dark subject, for faces and by the user's EV. In low light all
// levels are dimmed, so that night looks like night. Levels are bins of the metering histograms.
#pragma once

#include "aiq/ae/ae_tuning.h"
#include "aiq/ae/dark_subject.h"
#include "aiq/ae/target_history.h"
#include "aiq/statistics/frame_statistics.h"
#include "common/temporal_filter.h"

#include <cstdint>
#include <optional>

namespace qv::aiq::ae {

/// Each level is at least 1.
struct Target {
    int level = 1;    ///< that the frame has
    int wanted = 1;   ///< that it should have
    int filtered = 1; ///< that the next step aims at
    std::int32_t nextTotal = 0;
};

class TargetFinder {
public:
    static constexpr float kMedian = 0.5f;

    TargetFinder(const TargetTuning& tuning, GridSize maxGrid, const tuning::Makernote& makernote);

    /// `frame` has histograms. Unless `gradual`, the target forgets its past.
    Target find(const FrameStatistics& frame, const qv_aiq_ae_settings& settings, const Features& features,
                bool gradual);

    bool remembersFace(std::uint64_t nowUs) const { return nowUs - faceTimeUs_ <= tuning_.faceMemoryUs; }

private:
    /// The tuning's levels as they apply to one frame.
    struct Levels {
        std::int32_t highlight;
        float lowestMidTone;
        float highestMidTone;
        float shadow;
        float lowestFace;
        float highestFace;
        float darkSubject;

        /// How far a level can be measured: 0 when it is lost in the black, 1 when it is clear of it.
        float trustIn(int level) const;
    };

    Levels levelsFor(std::int32_t brightness, std::uint32_t targetMode);
    std::int32_t protectHighlights(const ChannelHistograms& metered, int level, const Levels& levels);
    std::int32_t liftShadows(std::int32_t target, const FrameStatistics& frame, int level, const Levels& levels);
    std::int32_t liftDarkSubject(std::int32_t target, const FrameStatistics& frame, int level, const Levels& levels);
    std::int32_t exposeForFaces(std::int32_t target, const FrameStatistics& frame, int level, const Levels& levels);
    std::int32_t compensate(std::int32_t target, float ev);
    std::int32_t filter(std::int32_t target, int level, std::uint64_t nowUs, bool gradual);

    TargetTuning tuning_;
    DarkSubjectDetector darkSubject_;
    TemporalFilter<std::int32_t> medianFilter_;
    TemporalFilter<float> darkSubjectScore_;
    TemporalFilter<std::int32_t> targetFilter_;
    std::int32_t faceOffset_ = 0;
    std::uint64_t faceTimeUs_ = 0;
    std::optional<std::int32_t> targetAtZeroEv_;
    TargetTrace trace_;
    TargetHistory history_;
};

} // namespace qv::aiq::ae
