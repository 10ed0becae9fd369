#include "plugin/controller/portable/exposure_ring.h"

namespace qv::plugin {

ExposureRing::ExposureRing(std::size_t mostWeights)
{
    for (Slot& slot : slots_)
        slot.weights.reserve(mostWeights);
}

void ExposureRing::Slot::take(const qv_aiq_ae_output& result)
{
    if (&result == &output)
        return;
    output.distance = result.distance;
    output.converged = result.converged;
    exposure = *result.exposure;
    sensorExposure = *result.sensor_exposure;
    flash = *result.flash;

    if (const qv_aiq_weight_map* map = result.weight_map; map && map->weights) {
        weights.assign(map->weights, map->weights + std::size_t{map->width} * map->height);
        weightMap = {map->width, map->height, weights.data()};
    }
}

void ExposureRing::ClearAeRing()
{
    for (Slot& slot : slots_) {
        slot.exposure = {};
        slot.sensorExposure = {};
        slot.flash = {};
    }
    newest_ = 0;
    empty_ = true;
    storedSinceLastFrame_ = false;
}

void ExposureRing::StoreAeResult(const qv_aiq_ae_output& result)
{
    for (std::size_t copies = empty_ ? slots_.size() : 1; copies > 0; --copies) {
        newest_ = oldest();
        slots_[newest_].take(result);
    }
    empty_ = false;
    storedSinceLastFrame_ = true;
}

const qv_aiq_ae_output& ExposureRing::resultForNextFrame()
{
    if (!storedSinceLastFrame_)
        StoreAeResult(newest());
    storedSinceLastFrame_ = false;
    return slots_[oldest()].output;
}

qv_aiq_exposure& ExposureRing::rewind()
{
    newest_ = 0;
    return slots_[newest_].exposure;
}

} // namespace qv::plugin
