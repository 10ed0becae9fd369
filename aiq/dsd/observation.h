// What every scene detector is given.
#pragma once

#include "aiq/statistics/frame_statistics.h"

namespace qv::aiq::dsd {

struct Observation {
    static constexpr int kNearLimitMm = 700;

    const FrameStatistics& frame;
    int distanceMm; ///< of the object in focus
    qv_aiq_scene mask;

    // Each compares with the frame for which it was last taken, so both are taken in every frame, needed or not.
    int motionPercent = frame.focusChange();
    int sceneChange = frame.sceneChange();

    /// Whether the caller looks for any of these scenes.
    bool wants(qv_aiq_scene scenes) const { return (mask & scenes) != 0; }
    bool hasFaces() const { return !frame.faces().empty(); }
    bool isDistant() const { return distanceMm > kNearLimitMm; }

    /// False when the brightness is unknown.
    bool isDarkerThan(std::int32_t brightness) const
    {
        return frame.colorGrid() && frame.exposure() && frame.brightness() < brightness;
    }

    /// Of the colour-corrected luma, at a fraction that SceneDetector registers; 0 without a colour grid.
    int percentile(float fraction) const
    {
        return frame.histograms() ? frame.histograms()->processed.luma.percentile(fraction) : 0;
    }
};

/// The colour cell at the place of a cell of a map that covers the same frame.
inline const ColorCell& colorAt(const ColorGrid& colors, GridSize map, int x, int y)
{
    return colors.at(static_cast<int>(std::int64_t{x} * colors.width / map.width),
                     static_cast<int>(std::int64_t{y} * colors.height / map.height));
}

} // namespace qv::aiq::dsd
