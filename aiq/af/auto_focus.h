// Contrast auto focus: decides, frame by frame, where the lens goes.
//
// This class takes in the caller's settings, chooses the region, and waits for the lens to settle. In the automatic
// mode it then hands the frame to the search (search.h) or, between searches, to the scene monitor (idle.h). All of
// them count positions from infinity towards macro; only this class knows of an actuator that counts the other way.
#pragma once

#include "aiq/af/focus_notes.h"
#include "aiq/af/lens_learning.h"
#include "aiq/af/state.h"
#include "aiq/statistics/frame_statistics.h"

namespace qv::aiq {

class AutoFocus {
public:
    AutoFocus(const tuning::CalibrationSet& calibration, const PersistentData& aiqd,
              const tuning::Makernote& makernote);
    AutoFocus(const AutoFocus&) = delete;
    AutoFocus& operator=(const AutoFocus&) = delete;

    /// QV_ERR_ARGUMENT, and no change, when the statistics have no focus grid.
    qv_status run(const FrameStatistics& statistics, const qv_aiq_af_settings& settings);
    qv_aiq_af_output& output() { return output_; }

    /// Plans a series of lens positions. It moves nothing.
    qv_status bracket(const qv_aiq_af_bracket_request& request);
    qv_aiq_af_bracket_set& bracketSet() { return bracketSet_; }

    /// Empty without learning. Valid until the next call.
    Bytes aiqdRecord(AiqdRecord record);

private:
    af::Position mirrored(af::Position position) const;
    af::Position fromActuator(std::int32_t reported) const;

    void runFrame(const FrameStatistics& statistics, const qv_aiq_af_settings& settings);
    void restart();
    void takeSettings(const qv_aiq_af_settings& settings);
    void useDefaultRegion();
    void chooseCallerRegion(const qv_aiq_af_settings& settings);
    void chooseFaceRegion(std::span<const qv_face_record> faces);
    bool atRest() const;
    bool answerStillAtOnce(af::FrameKind kind);
    const FocusWindows* measureWindows(const FrameStatistics& statistics);
    bool waitForLens(std::uint64_t frameTimeUs, std::uint64_t moveTimeUs);
    void takeScene(const FrameStatistics& statistics);
    void takePosition();
    void focus(FocusWindows& sums, bool fresh);
    void focusAutomatically(FocusWindows& sums, bool fresh);
    af::Position manualTarget() const;
    void placeLens(af::Position target);
    void countStillFrame();
    void publish();

    af::State state_;
    std::optional<af::LensLearning> learning_;
    af::FocusNotes notes_;

    std::uint32_t mode_ = QV_AIQ_FOCUS_AUTO;
    qv_aiq_focus_manual manual_{.distance_mm = 5000, .kind = QV_AIQ_MANUAL_FOCUS_HOLD};
    af::Position reported_ = 0; ///< where the caller says the lens is; negative when it does not know
    bool settling_ = false;

    qv_aiq_af_output output_{.distance_mm = af::kInfinityMm, .final_reached = 1};
    std::array<std::uint16_t, QV_AIQ_AF_BRACKET_CAPACITY> bracketDistances_{};
    std::array<std::int32_t, QV_AIQ_AF_BRACKET_CAPACITY> bracketPositions_{};
    qv_aiq_af_bracket_set bracketSet_{bracketDistances_.data(), bracketPositions_.data()};
};

} // namespace qv::aiq
