/*
 * Writes the state of focus into the makernote under fixed numbers: the lens table, the edges of
 * the focus region and a record of the frame. For a frame, remember() first overwrites one slot of
 * the rings, then noteHistory() writes out the rings and notePeaks() adds the peaks of both
 * filters. The rings carry the history from frame to frame. They go out in slot order, not in
 * order of age, so the frame numbers written beside them tell which slot is the newest.
 */
#include "aiq/af/focus_notes.h"

#include "common/numeric.h"

namespace qv::aiq::af {
namespace {

enum NoteName : qv_mkn_dnid {
    kTarget = 1,
    kInfinityPosition = 2,
    kPositionAt100mm = 3,
    kRegionLeft = 4,
    kRegionRight = 5,
    kRegionTop = 6,
    kRegionBottom = 7,
    kReportedPositions = 8,
    kStatuses = 9,
    kSharpnessA = 33,
    kSharpnessB = 34,
    kTargets = 35,
    kEnabledWindows = 36,
    kSaturatedWindows = 37,
    kPeakedWindows = 38,
    kBestWindow = 39,
    kUnsaturatedCounts = 40,
    kBrightnesses = 41,
    kFrameNumbers = 42,
    kHoldReasons = 43,
    kDistance = 44,
    kFilterBChosen = 111,
    kPeaksA = 112,
    kPeaksB = 113,
    kGrid = 138
};

// Written as the best window when neither af.found nor a kept peak names one, since 0 is a real
// window.
constexpr std::int32_t kNoWindow = -1;

} // namespace

void FocusNotes::noteLensTable(const LensTable& lens) const
{
    makernote_.add(QV_MKN_FMT_S32, kInfinityPosition, lens.infinity);
    makernote_.add(QV_MKN_FMT_S32, kPositionAt100mm, lens.at100mm);
}

// The numbers run left, right, top, bottom, while the arguments run left, top, right, bottom, so
// match them by name.
void FocusNotes::noteEdges(float left, float top, float right, float bottom) const
{
    makernote_.add(QV_MKN_FMT_F32, kRegionLeft, left);
    makernote_.add(QV_MKN_FMT_F32, kRegionTop, top);
    makernote_.add(QV_MKN_FMT_F32, kRegionRight, right);
    makernote_.add(QV_MKN_FMT_F32, kRegionBottom, bottom);
}

void FocusNotes::clearRegion() const
{
    noteEdges(0, 0, 0, 0);
}

// The edges are shares of the grid. With first column 2, three windows of 3 cells across and a
// grid 15 wide, left is 2 / 15 = 0.13 and right is (2 + 9) / 15 = 0.73. Width and height must be
// above 0, or the shares are not finite.
void FocusNotes::noteRegion(const FocusWindowLayout& cells, const FocusGrid& grid) const
{
    const auto share = [](int cell, int ofCells) { return static_cast<float>(cell) / static_cast<float>(ofCells); };
    noteEdges(share(cells.firstColumn, grid.width), share(cells.firstRow, grid.height),
              share(cells.firstColumn + cells.cellsAcross * cells.windowsAcross, grid.width),
              share(cells.firstRow + cells.cellsDown * cells.windowsDown, grid.height));
    makernote_.add(QV_MKN_FMT_U16, kGrid,
                   std::array{saturate<std::uint16_t>(grid.width), saturate<std::uint16_t>(grid.height),
                              saturate<std::uint16_t>(grid.blockWidth), saturate<std::uint16_t>(grid.blockHeight)});
}

void FocusNotes::noteFrame(const State& af, const FocusWindows& sums, Position reportedPosition,
                           std::uint32_t distanceMm)
{
    // Leaves before the rings are touched, so without a makernote they are not filled either.
    if (!makernote_)
        return;
    // Must come before noteHistory(), or the history written with this frame would lack the frame
    // itself.
    remember(af, sums, reportedPosition);
    // The window of the kept peak serves only when af.found.best is empty.
    const std::int32_t keptWindow = af.peaks.kept ? af.peaks.kept->window : kNoWindow;
    makernote_.add(QV_MKN_FMT_U32, kBestWindow, af.found.best.value_or(keptWindow));
    makernote_.add(QV_MKN_FMT_U32, kTarget, af.command.target);
    makernote_.add(QV_MKN_FMT_U32, kDistance, distanceMm);
    noteHistory(static_cast<std::size_t>(af.layout.count));
    notePeaks(af);
}

void FocusNotes::remember(const State& af, const FocusWindows& sums, Position reportedPosition)
{
    // Frame 50 takes slot 50 % 24 = 2 and overwrites what frame 26 left there. With 9 windows its
    // sharpness values start at index 2 * 9 = 18.
    const std::size_t slot = af.frame.number % kFrames;
    const auto windowCount = static_cast<std::size_t>(af.layout.count);
    for (std::size_t i = 0; i < windowCount; ++i) {
        sharpnessA_[slot * windowCount + i] = sums[i].sharpnessA;
        sharpnessB_[slot * windowCount + i] = sums[i].sharpnessB;
    }
    reportedPositions_[slot] = reportedPosition;
    targets_[slot] = af.command.target;
    enabledWindows_[slot] = static_cast<std::int32_t>(af.trust.enabled.bits());
    saturatedWindows_[slot] = static_cast<std::int32_t>(af.trust.saturated.bits());
    peakedWindows_[slot] = static_cast<std::int32_t>(af.found.admitted.bits());
    unsaturatedCounts_[slot] = af.trust.unsaturatedCount;
    statuses_[slot] = static_cast<std::int32_t>(af.command.status);
    brightnesses_[slot] = static_cast<std::int32_t>(af.scene.brightness);
    holdReasons_[slot] = static_cast<std::int32_t>(af.monitor.seen.holdReasons);
    frameNumbers_[slot] = static_cast<std::int32_t>(af.frame.number);
}

void FocusNotes::noteHistory(std::size_t windowCount) const
{
    // The window count is the stride that remember() packed with, so both must use the same one.
    // Only the filled part goes out: 9 windows give 24 * 9 = 216 values. A count above
    // kMaxFocusWindows would reach past the array.
    makernote_.add(QV_MKN_FMT_S32, kSharpnessA, std::span(sharpnessA_).first(kFrames * windowCount));
    makernote_.add(QV_MKN_FMT_S32, kSharpnessB, std::span(sharpnessB_).first(kFrames * windowCount));
    makernote_.add(QV_MKN_FMT_S32, kReportedPositions, reportedPositions_);
    makernote_.add(QV_MKN_FMT_S32, kTargets, targets_);
    makernote_.add(QV_MKN_FMT_S32, kEnabledWindows, enabledWindows_);
    makernote_.add(QV_MKN_FMT_S32, kStatuses, statuses_);
    makernote_.add(QV_MKN_FMT_S32, kPeakedWindows, peakedWindows_);
    makernote_.add(QV_MKN_FMT_S32, kSaturatedWindows, saturatedWindows_);
    makernote_.add(QV_MKN_FMT_S32, kUnsaturatedCounts, unsaturatedCounts_);
    makernote_.add(QV_MKN_FMT_S32, kHoldReasons, holdReasons_);
    makernote_.add(QV_MKN_FMT_S32, kFrameNumbers, frameNumbers_);
    makernote_.add(QV_MKN_FMT_S32, kBrightnesses, brightnesses_);
}

void FocusNotes::notePeaks(const State& af) const
{
    for (const Filter filter : {Filter::A, Filter::B}) {
        // The whole of af.windows is copied, but only the first layout.count positions are
        // written.
        PerWindow<Position> peaks{};
        std::ranges::transform(af.windows, peaks.begin(),
                               [&](const Window& window) { return window.curve(filter).peak.position; });
        makernote_.add(QV_MKN_FMT_S32, filter == Filter::A ? kPeaksA : kPeaksB,
                       std::span(peaks).first(static_cast<std::size_t>(af.layout.count)));
    }
    // This byte, 1 for filter B and 0 otherwise, says which of the two lists above belongs to the
    // chosen filter.
    makernote_.add(QV_MKN_FMT_U8, kFilterBChosen, std::uint8_t{af.peaks.chosenFilter == Filter::B});
}

} // namespace qv::aiq::af
