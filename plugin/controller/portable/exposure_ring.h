// The last three AE results. The sensor applies an exposure three frames late, so the oldest of them is the one that
// the arriving frame was taken with. The ring advances once a frame, whether AE ran or not.
#pragma once

#include <qv/aiq.h>

#include <array>
#include <cstdint>
#include <vector>

namespace qv::plugin {

class ExposureRing {
public:
    /// Makes room for weight maps of that many cells, so that no frame allocates.
    explicit ExposureRing(std::size_t mostWeights);
    ExposureRing(const ExposureRing&) = delete;
    ExposureRing& operator=(const ExposureRing&) = delete;

    /// For a new stream: the next result stands for all three frames.
    void ClearAeRing();
    void StoreAeResult(const qv_aiq_ae_output& result);

    /// Call once for each arriving frame.
    const qv_aiq_ae_output& resultForNextFrame();
    const qv_aiq_ae_output& newest() const { return slots_[newest_].output; }

    /// Makes the first slot the newest, and opens its exposure to a tuning tool.
    qv_aiq_exposure& rewind();

private:
    struct Slot {
        qv_aiq_weight_map weightMap{};
        std::vector<std::uint8_t> weights;
        qv_aiq_exposure exposure{};
        qv_aiq_sensor_exposure sensorExposure{};
        qv_aiq_flash_setting flash{};
        qv_aiq_ae_output output{&weightMap, &exposure, &sensorExposure, &flash};

        void take(const qv_aiq_ae_output& result);
    };

    std::size_t oldest() const { return (newest_ + 1) % slots_.size(); }

    std::array<Slot, 3> slots_;
    std::size_t newest_ = 0;
    bool empty_ = true;
    bool storedSinceLastFrame_ = false;
};

} // namespace qv::plugin
