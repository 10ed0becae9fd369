// Decides when the flash fires, and leads a still through its sequence.
//
// A still that may need flash first keeps the preview's exposure for a moment. Then a pre-flash, on a shortened
// exposure, measures what the flash adds, and the main flash is exposed from that. Other frames get a steady light.
#pragma once

#include "aiq/ae/ae_tuning.h"
#include "aiq/statistics/frame_statistics.h"

#include <qv/aiq.h>

#include <array>
#include <cstdint>

namespace qv::aiq::ae {

/// To be registered with the statistics.
inline constexpr std::array kContrastPercentiles{0.1f, 0.9f};
inline constexpr std::array kDynamicRangePercentiles{0.05f, 0.95f};

class FlashControl {
public:
    /// What a flash decision rests on.
    struct Situation {
        const FrameStatistics* frame; ///< may be null
        bool isNewFrame;
        std::int32_t total;    ///< that the scene needs
        std::int32_t distance; ///< from the target
        std::uint32_t threshold;
        bool contrastCounts;
    };

    explicit FlashControl(int preFlashFrames) : preFlashFrames_(preFlashFrames) {}

    /// Returns a QV_AIQ_FLASH state.
    std::uint32_t decide(const qv_aiq_ae_settings& settings, const Situation& situation);

    /// Whether a still, `elapsedUs` after the frame before, should keep the exposure as it is.
    bool holdsStill(std::uint64_t elapsedUs);

    /// For every run that is not a still's.
    void endSequence();

    /// `total`, or much less for the first pre-flash, whose light is not in the statistics yet. `frame` may be null.
    std::int32_t totalUnder(std::uint32_t state, std::int32_t total, std::int32_t goal,
                            const FrameStatistics* frame) const;

    /// Tells of the total exposure under the focus assist light. The next still's pre-flash will not start from more.
    void limitPreFlash(std::int32_t total) { preFlashLimit_ = total; }

    /// After a still. The one after it may be of a far darker scene.
    void forgetPreFlashLimit() { preFlashLimit_ = kMaxPreFlashTotal; }

private:
    static constexpr std::int32_t kMaxPreFlashTotal = 3000000;

    std::uint32_t nextOfSequence(const Situation& situation);

    int preFlashFrames_;
    int preFlashCount_ = 0;
    std::uint64_t heldUs_ = 0;
    std::int32_t preFlashLimit_ = kMaxPreFlashTotal;
};

/// The QV_AIQ_AE flags of a finished output. `frame` may be null.
std::uint32_t sceneFlags(const qv_aiq_ae_output& output, const ExposureProgram& program, const FrameStatistics* frame);

} // namespace qv::aiq::ae
