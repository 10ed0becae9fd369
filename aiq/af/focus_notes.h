// What auto focus leaves in the makernote: enough of the last 24 frames to replay a search that went wrong.
#pragma once

#include "aiq/af/state.h"
#include "tuning/makernote.h"

namespace qv::aiq::af {

class FocusNotes {
public:
    /// Focus writes its records in the clear, as white balance does: a reader needs no key to replay a search.
    explicit FocusNotes(const tuning::Makernote& makernote) : makernote_(makernote) {}

    void noteLensTable(const LensTable& lens) const;

    /// Until the windows have been laid out, their edges read as zeros.
    void clearRegion() const;
    void noteRegion(const FocusWindowLayout& cells, const FocusGrid& grid) const;

    void noteFrame(const State& af, const FocusWindows& sums, Position reportedPosition, std::uint32_t distanceMm);

private:
    static constexpr std::size_t kFrames = 24;
    using Series = std::array<std::int32_t, kFrames>;
    using WindowSeries = std::array<std::int32_t, kFrames * kMaxFocusWindows>; ///< frame by frame, without gaps

    void noteEdges(float left, float top, float right, float bottom) const;
    void remember(const State& af, const FocusWindows& sums, Position reportedPosition);
    void noteHistory(std::size_t windowCount) const;
    void notePeaks(const State& af) const;

    tuning::Makernote makernote_;

    // Rings, indexed by the frame number.
    WindowSeries sharpnessA_{};
    WindowSeries sharpnessB_{};
    Series reportedPositions_{};
    Series targets_{};
    Series enabledWindows_{};
    Series saturatedWindows_{};
    Series peakedWindows_{};
    Series unsaturatedCounts_{};
    Series statuses_{};
    Series brightnesses_{};
    Series holdReasons_{};
    Series frameNumbers_{};
};

} // namespace qv::aiq::af
