// One frame as the algorithms see it: private copies of what the caller gave, and everything derived from them.
//
// A derived value is computed when it is first asked for and kept for the rest of the frame, so that each filter behind
// one takes at most one sample a frame. Without its input a value is neutral: 0, false or null.
#pragma once

#include "aiq/statistics/bright_regions.h"
#include "aiq/statistics/focus_windows.h"
#include "aiq/statistics/grids.h"
#include "aiq/statistics/histograms.h"

#include <qv/aiq.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qv::aiq {

class StatisticsHandler;

class FrameStatistics {
public:
    static constexpr std::size_t kMaxFaces = 10;

    FrameStatistics(StatisticsHandler& handler, GridSize maxGrid);
    FrameStatistics(const FrameStatistics&) = delete;
    FrameStatistics& operator=(const FrameStatistics&) = delete;

    /// Replaces the frame. Only the handler calls this.
    void take(const qv_aiq_frame_statistics& input, std::uint64_t serial);

    // What the caller gave. A pointer is null when the frame came without that record.

    std::uint64_t timeUs() const { return given_.timeUs; }
    /// Differs for each frame given to the handler, even when the time stamp repeats. 0 before the first.
    std::uint64_t serial() const { return given_.serial; }
    const qv_aiq_exposure* exposure() const { return pointerTo(given_.exposure); }
    const qv_aiq_sensor_exposure* sensorExposure() const { return pointerTo(given_.sensorExposure); }
    const qv_aiq_flash_setting* flash() const { return pointerTo(given_.flash); }
    const qv_aiq_af_output* afOutput() const { return pointerTo(given_.afOutput); }
    /// A grid has at least one cell and at most as many as the handler's maximum, in any shape.
    const ColorGrid* colorGrid() const { return pointerTo(given_.colorGrid); }
    const FocusGrid* focusGrid() const { return pointerTo(given_.focusGrid); }
    /// Their coordinates are as given: unchecked.
    std::span<const qv_face_record> faces() const { return {faces_.data(), given_.faceCount}; }
    const ColorCorrection& colorCorrection() const { return given_.correction; }
    /// AE's distance from its target when the frame was exposed.
    std::int32_t aeDistance() const { return given_.aeDistance; }
    std::uint32_t orientation() const { return given_.orientation; }
    bool weightMapChanged() const { return given_.weightMapChanged; }
    /// The focus assist light was wanted, so the frame says little about the ambient light.
    bool held() const { return given_.afOutput && given_.afOutput->assist_light != 0; }

    const StatisticsHandler& handler() const { return handler_; }
    /// The last frame taken without flash; an empty frame when there was none.
    const FrameStatistics& primary() const;

    // Levels and light.

    const Histograms* histograms() const;
    /// The luma of each cell of the colour grid.
    const LumaMap* lumaMap() const;
    /// Microseconds at unity gain, never negative.
    std::int32_t totalExposure() const;
    /// Of the scene, whatever the exposure; never negative.
    std::int32_t brightness() const;
    /// Its trimmed mean over the last second, without held frames.
    std::int32_t filteredBrightness() const;
    bool isLowLight() const;
    /// Too dark to focus, by the threshold of a QV_AIQ_ASSIST_* mode.
    bool isDark(std::uint32_t assistMode) const;

    // Parts of the frame.

    /// The mean luma inside a rectangle of the 0..8192 space, clipped to the frame. Nothing when it covers no cell,
    /// and after 20 different rectangles in one frame.
    std::optional<int> regionLuma(const qv_aiq_rect& rect) const;
    /// The luma of the middle quarter of the frame over that of the rest, 0..2.
    float centreRatio() const;
    /// Null without both grids.
    const FocusWindows* focusWindows(const FocusWindowLayout& layout) const;
    /// Null without both grids.
    const BrightRegions* brightRegions() const;

    // Change since the last frame that was asked, 0..100, filtered.

    /// Of the cells' luma: 100 is a mean difference of 8 levels.
    int sceneChange() const;
    /// The percentage of the frame whose sharpness changed: a measure of motion.
    int focusChange() const;

private:
    static constexpr std::size_t kMaxRegions = 20;

    struct Given {
        std::uint64_t timeUs = 0;
        std::uint64_t serial = 0;
        std::optional<qv_aiq_exposure> exposure;
        std::optional<qv_aiq_sensor_exposure> sensorExposure;
        std::optional<qv_aiq_flash_setting> flash;
        std::optional<qv_aiq_af_output> afOutput;
        std::optional<ColorGrid> colorGrid;
        std::optional<FocusGrid> focusGrid;
        std::size_t faceCount = 0;
        ColorCorrection correction;
        std::int32_t aeDistance = 0;
        std::uint32_t orientation = 0;
        bool weightMapChanged = false;
    };

    struct RegionLuma {
        qv_aiq_rect cells{};
        int mean = 0;
    };

    /// What has been derived for this frame so far.
    struct Derived {
        std::optional<LumaMap> lumaMap;
        std::optional<std::int32_t> brightness;
        std::optional<int> sceneChange;
        std::optional<int> focusChange;
        std::optional<FocusWindowLayout> focusLayout;
        std::size_t regionCount = 0;
        bool histograms = false;
        bool brightRegions = false;
    };

    template <typename T>
    static const T* pointerTo(const std::optional<T>& value)
    {
        return value ? &*value : nullptr;
    }

    void takeExposure(const qv_aiq_ae_output& result);
    void takeColorGrid(const qv_aiq_color_grid& grid);
    void takeFocusGrid(const qv_aiq_focus_grid& grid);
    void takeFaces(const qv_face_list& faces);

    StatisticsHandler& handler_;

    Given given_;
    std::vector<ColorCell> colorCells_;
    std::vector<std::int32_t> responseA_;
    std::vector<std::int32_t> responseB_;
    std::array<qv_face_record, kMaxFaces> faces_{};

    mutable Derived derived_;
    mutable std::vector<std::uint8_t> luma_;
    mutable Histograms histograms_;
    mutable std::array<RegionLuma, kMaxRegions> regions_{};
    mutable FocusWindows focusWindows_{};
    mutable ReducedFrame reduced_;
    mutable BrightRegions brightRegions_;
};

} // namespace qv::aiq
