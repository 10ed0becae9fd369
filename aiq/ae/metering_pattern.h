// The metering weight map: where in the frame the exposure should be right.
//
// AE only publishes the map. It comes back with the statistics of the frames it was in effect for, and weights their
// histograms. A change of metering mode fades in over four runs; a touch point or a window takes effect at once.
#pragma once

#include <qv/aiq.h>

#include <array>
#include <cstdint>

namespace qv::aiq::ae {

class MeteringPattern {
public:
    static constexpr int kWidth = 32;
    static constexpr int kHeight = 24;
    using Weights = std::array<std::uint8_t, kWidth * kHeight>;

    /// Starts centre-weighted.
    MeteringPattern();

    /// A view of the current weights, valid as long as this object.
    qv_aiq_weight_map map();

    void update(const qv_aiq_ae_settings& settings);

private:
    static constexpr unsigned kHistoryLength = 4;

    void blendWithHistory();

    Weights weights_;
    std::array<Weights, kHistoryLength> history_{};
    unsigned oldest_ = 0;
    bool hasHistory_ = false;
};

} // namespace qv::aiq::ae
