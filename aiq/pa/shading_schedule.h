// Decides when the mix of shading grids gets a new target, how it moves there, and when new tables are worth sending.
//
// Under a steady light the target is renewed once in each hold time and approached in three steps, so that nobody sees
// the corners change. A different light is followed at once, and a new crop or frame kind always gets tables.
#pragma once

#include "aiq/pa/shading_weights.h"
#include "tuning/tuning_records.h"

#include <qv/aiq.h>

namespace qv::aiq::pa {

/// Record 0x106, or the defaults.
struct ShadingTuning {
    enum class Level : std::uint16_t { Off = 0, ByTemperature = 1, Estimated = 2 };

    explicit ShadingTuning(const std::optional<tuning::ShadingRecord>& record);

    Level level = Level::Estimated;       ///< anything higher counts as Estimated
    std::uint16_t cctToleranceQ16 = 6553; ///< the change of temperature that is a different light, at 1000 K
    std::uint32_t holdTimeUs = 1'000'000; ///< between targets
    std::uint32_t transitionUs = 300'000; ///< from the first step to the third; 0: no steps
};

struct ShadingConditions {
    std::uint32_t cct = 0;
    qv_aiq_frame_kind frameKind = QV_AIQ_FRAME_PREVIEW;
    const qv_aiq_sensor_crop* crop = nullptr; ///< optional
    std::uint64_t timeUs = 0;
};

class ShadingSchedule {
public:
    enum class Action { None, Republish, NewTarget, Step };

    ShadingSchedule(const ShadingTuning& tuning, std::size_t gridCount);

    /// Unless the answer is None, advance() follows; for NewTarget, setTarget() comes first.
    Action decide(const ShadingConditions& now);
    void setTarget(const Weights& target, std::uint64_t timeUs);
    /// Moves the weights. True when tables are to be made from them.
    bool advance(const ShadingConditions& now);

    const Weights& weights() const { return current_; }

private:
    bool isSameLight(std::uint32_t cct) const;
    bool takeFormat(const ShadingConditions& now);
    bool step(std::uint64_t timeUs);
    bool movedNoticeably() const;

    ShadingTuning tuning_;

    Weights target_;
    Weights previousTarget_;
    Weights current_;
    std::uint64_t targetTimeUs_ = 0;
    bool inTransition_ = false;
    std::uint32_t stepsTaken_ = 0;

    Weights published_;
    std::uint32_t publishedCct_ = 0;
    std::uint64_t publishedTimeUs_ = 0;

    qv_aiq_frame_kind frameKind_ = QV_AIQ_FRAME_PREVIEW;
    qv_aiq_sensor_crop crop_{};
    bool formatChanged_ = false;
};

} // namespace qv::aiq::pa
