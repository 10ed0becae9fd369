// The steps of the last five target computations, written to the makernote for whoever tunes the camera.
#pragma once

#include "tuning/makernote.h"

#include <array>
#include <cstdint>

namespace qv::aiq::ae {

// Filled by TargetFinder in the course of one find() and copied whole into the history.
struct TargetTrace {
    std::int32_t level = 0;
    // What the shadows were judged by: the frame's own median or the mean of recent ones,
    // whichever is larger.
    std::int32_t median = 0;
    std::int32_t brightness = 0;
    std::int32_t highlightTarget = 0;
    std::int32_t lumaHighlight = 0;
    std::int32_t channelHighlight = 0;

    float dimmedLowestMidTone = 0;
    float dimmedHighestMidTone = 0;
    // Still without the limits that lowestMidTone has.
    float biasedLowestMidTone = 0;
    float lowestMidTone = 0;
    float highestMidTone = 0;
    float shadowLevel = 0;

    // The target after each step.
    std::int32_t afterMidTones = 0;
    std::int32_t afterShadows = 0;
    std::int32_t afterClamping = 0;
    // Equal to the value before it when the step is switched off; the same goes for afterFaces.
    std::int32_t afterDarkSubject = 0;
    std::int32_t afterFaces = 0;
    std::int32_t afterFiltering = 0;

    std::int32_t nextTotal = 0;
};

class TargetHistory {
public:
    // Also the length of each array that record() writes.
    static constexpr std::size_t kLength = 5;

    explicit TargetHistory(const tuning::Makernote& makernote) : makernote_(makernote) {}

    void add(const TargetTrace& trace);

private:
    template <typename Value>
    void record(qv_mkn_dfid format, qv_mkn_dnid name, Value TargetTrace::*field) const;

    tuning::Makernote makernote_;
    std::array<TargetTrace, kLength> traces_{};
    // Where the next trace goes.
    std::uint32_t slot_ = 0;
};

} // namespace qv::aiq::ae
