/*
 * Keeps the statistics of one frame and derives brightness, histograms, region luma, focus windows
 * and bright regions from them on demand. take() drops the earlier results and copies the inputs
 * that are present; the const getters then compute on first request and mostly keep the result
 * until the next take(). Filters, weights and change meters belong to the handler and outlive the
 * frame, so a getter may also feed them. The kept results therefore save time and also stop a
 * frame from being fed in twice. A getter whose input is missing gives null, zero or no value.
 */
#include "aiq/statistics/frame_statistics.h"

#include "aiq/statistics/statistics_handler.h"
#include "common/coordinates.h"
#include "common/numeric.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace qv::aiq {
namespace {

constexpr qv_mkn_dnid kNoteWeightedLuma = 135;
constexpr qv_mkn_dnid kNoteWeightedCombined = 147;

/// The brightness of a scene that fills the sensor at a total exposure of 1 and a sensitivity of ISO 1.
constexpr double kBrightnessScale = 7758375470.399857;
constexpr std::uint16_t kDefaultBaseIso = 100;
constexpr std::uint32_t kBrightnessWindowUs = 1'000'000;
constexpr std::uint32_t kMinBrightnessSamples = 8;
constexpr std::int32_t kLowLightBrightness = 100;
constexpr float kMaxCentreRatio = 2;

/// The brightness below which each assist mode wants the light.
std::array<std::uint16_t, 2> darkThresholds(const tuning::TuningRecords& records)
{
    constexpr std::uint64_t kOffsetInRecord = 30;
    if (!records.focus)
        return {50, 75};
    return records.focus->reader(kOffsetInRecord).read<std::array<std::uint16_t, 2>>();
}

float ndFilterFactor(const qv_aiq_exposure& exposure, const tuning::Optics& optics)
{
    // The factor counts in 256ths, so 64 leaves a quarter of the exposure. A factor of 0 is
    // ignored, as it would wipe out the whole total.
    return exposure.nd_filter && optics.ndFactor != 0 ? static_cast<float>(optics.ndFactor) / 256 : 1;
}

/// Relative to the lens's first f-number.
float apertureFactor(const qv_aiq_exposure& exposure, const tuning::Optics& optics)
{
    if (!(exposure.aperture > 0) || optics.fNumbersX100.empty())
        return 1;
    const auto reference = static_cast<float>(optics.fNumbersX100.front());
    // Light falls with the square of the f-number: a first entry of 200 (f/2) with an aperture of
    // 4 gives 4 / 16, or 0.25.
    return reference * reference / 10000 / (exposure.aperture * exposure.aperture);
}

/// The right and bottom edges are excluded.
int sumOver(const LumaMap& luma, const qv_aiq_rect& cells)
{
    int sum = 0;
    for (int y = cells.top; y < cells.bottom; ++y)
        sum = std::accumulate(luma.row(y).begin() + cells.left, luma.row(y).begin() + cells.right, sum);
    return sum;
}

// Clamps to the full width and height, not to the last cell, because the right and bottom edges
// are exclusive. A rectangle wholly outside the frame collapses to an empty one, which regionLuma
// turns away.
qv_aiq_rect cellsUnder(const qv_aiq_rect& rect, GridSize grid)
{
    const auto toCell = [&](std::int32_t x, std::int32_t y) {
        const Coordinate cell = convertPoint(kAiqCoordFrame, pixelCoordFrame(grid.width, grid.height), {x, y});
        return Coordinate{std::clamp(cell.x, 0, grid.width), std::clamp(cell.y, 0, grid.height)};
    };
    const Coordinate first = toCell(rect.left, rect.top);
    const Coordinate last = toCell(rect.right, rect.bottom);
    return {first.x, first.y, last.x, last.y};
}

bool sameRect(const qv_aiq_rect& a, const qv_aiq_rect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

/// The frame's own factor until the filter is full, then the filter's mean.
float smoothBacklightFactor(TemporalFilter<std::int32_t>& filter, float factor)
{
    constexpr float kOne = 65536;
    // The filter holds integers, so the factor is stored in 65536ths: 0.5 becomes 32768.
    filter.push(static_cast<std::int32_t>(factor * kOne));
    return filter.count() == filter.window() ? static_cast<float>(filter.value().value_or(0)) / kOne : factor;
}

} // namespace

// The buffers are sized once for the largest grid. The grids in given_ and derived_ are views into
// them, so resizing a buffer would leave those views dangling.
FrameStatistics::FrameStatistics(StatisticsHandler& handler, GridSize maxGrid)
    : handler_(handler), colorCells_(maxGrid.cellCount()), responseA_(maxGrid.cellCount()),
      responseB_(maxGrid.cellCount()), luma_(maxGrid.cellCount())
{
}

void FrameStatistics::take(const qv_aiq_frame_statistics& input, std::uint64_t serial)
{
    given_ = {};
    // Resetting the flags is enough to invalidate the results; the buffers behind them keep their
    // old contents until rebuilt. The other statistics set relies on this when it reads reduced_
    // from this frame's last growth.
    derived_ = {};
    given_.timeUs = input.time_us;
    given_.serial = serial;
    given_.orientation = input.orientation;
    given_.correction = handler_.correctionFor(input);
    if (input.af_output)
        given_.afOutput = *input.af_output;
    // Must precede takeExposure, which updates the weights only when the frame has a colour grid.
    if (input.color_grid)
        takeColorGrid(*input.color_grid);
    if (input.focus_grid)
        takeFocusGrid(*input.focus_grid);
    if (input.ae_output)
        takeExposure(*input.ae_output);
    if (input.faces)
        takeFaces(*input.faces);
}

void FrameStatistics::takeExposure(const qv_aiq_ae_output& result)
{
    given_.aeDistance = result.distance;
    if (result.exposure)
        given_.exposure = *result.exposure;
    if (result.sensor_exposure)
        given_.sensorExposure = *result.sensor_exposure;
    if (result.flash)
        given_.flash = *result.flash;
    if (result.weight_map && given_.colorGrid)
        given_.weightMapChanged = handler_.weights_.update(*result.weight_map);
}

void FrameStatistics::takeColorGrid(const qv_aiq_color_grid& grid)
{
    const GridSize size{grid.width, grid.height};
    // A grid that is empty or larger than the buffers is ignored, and the frame then counts as
    // having none.
    if (!grid.cells || size.cellCount() == 0 || size.cellCount() > colorCells_.size())
        return;
    std::copy_n(grid.cells, size.cellCount(), colorCells_.begin());
    given_.colorGrid = gridOver(colorCells_, size).readOnly();
}

void FrameStatistics::takeFocusGrid(const qv_aiq_focus_grid& grid)
{
    const std::size_t cells = GridSize{grid.width, grid.height}.cellCount();
    if (!grid.response_a || !grid.response_b || cells == 0 || cells > responseA_.size())
        return;
    std::copy_n(grid.response_a, cells, responseA_.begin());
    std::copy_n(grid.response_b, cells, responseB_.begin());
    given_.focusGrid = FocusGrid{grid.width,
                                 grid.height,
                                 grid.block_width,
                                 grid.block_height,
                                 std::span(responseA_).first(cells),
                                 std::span(responseB_).first(cells)};
}

void FrameStatistics::takeFaces(const qv_face_list& faces)
{
    if (!faces.records)
        return;
    // Limits the count to the room in faces_ before copying.
    given_.faceCount = std::min(saturate<std::size_t>(faces.count), kMaxFaces);
    std::copy_n(faces.records, given_.faceCount, faces_.begin());
}

const FrameStatistics& FrameStatistics::primary() const
{
    return handler_.ambientFrame_;
}

const Histograms* FrameStatistics::histograms() const
{
    const ColorGrid* grid = colorGrid();
    if (!grid)
        return nullptr;
    // The exchange sets the flag and tells whether it was set before, so the build and both notes
    // happen once per frame, with the weights as they stand at the first request.
    if (!std::exchange(derived_.histograms, true)) {
        histograms_.build(*grid, given_.correction, handler_.weights_.forGrid(grid->size()), handler_.percentiles_);
        handler_.makernote_.replace(QV_MKN_FMT_U32, kNoteWeightedLuma, histograms_.weighted.luma.bins);
        handler_.makernote_.add(QV_MKN_FMT_U32, kNoteWeightedCombined, histograms_.weighted.combined.bins);
    }
    return &histograms_;
}

const LumaMap* FrameStatistics::lumaMap() const
{
    if (const ColorGrid* grid = colorGrid(); grid && !derived_.lumaMap) {
        std::transform(grid->cells.begin(), grid->cells.end(), luma_.begin(),
                       [](const ColorCell& cell) { return lumaOf(cell); });
        derived_.lumaMap = gridOver(luma_, grid->size()).readOnly();
    }
    return pointerTo(derived_.lumaMap);
}

std::int32_t FrameStatistics::totalExposure() const
{
    const qv_aiq_exposure* taken = exposure();
    if (!taken)
        return 0;
    // In microseconds at unit gain: 10000 us with an analog gain of 2 and a digital gain of 1
    // counts as 20000. The result is rounded and kept within 0 and the 32-bit maximum.
    float total = static_cast<float>(taken->exposure_time_us) * taken->analog_gain * taken->digital_gain;
    if (const auto& optics = handler_.calibration_.cmc.optics)
        total = total * ndFilterFactor(*taken, *optics) * apertureFactor(*taken, *optics);
    return std::max(saturate<std::int32_t>(total + 0.5F), 0);
}

std::int32_t FrameStatistics::brightness() const
{
    if (derived_.brightness)
        return *derived_.brightness;
    const std::int32_t total = totalExposure();
    const Histograms* levels = histograms();
    // This 0 means unknown. It is neither kept nor pushed, so a frame without exposure or colour
    // grid does not pull the filter down.
    if (total == 0 || !levels)
        return 0;

    const std::uint16_t calibratedIso = handler_.calibration_.cmc.baseIso.value_or(0);
    const double baseIso = calibratedIso != 0 ? calibratedIso : kDefaultBaseIso;
    const double fill = static_cast<double>(levels->raw.meanLevel) / Histogram::kBins;
    // The same mean level at a longer exposure means a darker scene. With a total of 20000, ISO
    // 100 and a mean level at half the bins, this is about 3879 * 0.5, or 1940.
    const auto value = saturate<std::int32_t>(kBrightnessScale / (total * baseIso) * fill);
    // A held frame gets its own value but stays out of the shared filter.
    if (!held())
        handler_.brightnessFilter_.push(value, {timeUs(), kBrightnessWindowUs, kMinBrightnessSamples});
    derived_.brightness = value;
    return value;
}

std::int32_t FrameStatistics::filteredBrightness() const
{
    brightness(); // brings this frame into the filter
    return handler_.brightnessFilter_.value().value_or(0);
}

bool FrameStatistics::isLowLight() const
{
    // An unknown brightness reads as 0 and so counts as low light.
    return brightness() <= kLowLightBrightness;
}

bool FrameStatistics::isDark(std::uint32_t assistMode) const
{
    const std::int32_t value = brightness();
    const auto thresholds = darkThresholds(handler_.calibration_.records);
    // Modes beyond the two thresholds are never dark. With the default thresholds, a brightness of
    // 60 is dark for mode 1 (75) but not for mode 0 (50).
    return assistMode < thresholds.size() && value < thresholds[assistMode];
}

std::optional<int> FrameStatistics::regionLuma(const qv_aiq_rect& rect) const
{
    const LumaMap* luma = lumaMap();
    if (!luma)
        return std::nullopt;
    const qv_aiq_rect cells = cellsUnder(rect, luma->size());
    if (cells.right <= cells.left || cells.bottom <= cells.top)
        return std::nullopt;

    // Results are looked up by cells, not by the caller's rectangle, so rectangles that cover the
    // same cells share one entry.
    for (const RegionLuma& known : std::span(regions_).first(derived_.regionCount))
        if (sameRect(known.cells, cells))
            return known.mean;
    // Once the table is full, a new region gets no value until the next take() empties it; known
    // regions are still answered.
    if (derived_.regionCount == kMaxRegions)
        return std::nullopt;
    const int mean = sumOver(*luma, cells) / ((cells.right - cells.left) * (cells.bottom - cells.top));
    regions_[derived_.regionCount++] = {cells, mean};
    return mean;
}

float FrameStatistics::centreRatio() const
{
    const LumaMap* luma = lumaMap();
    if (!luma)
        return 0;
    // From a quarter to three quarters, rounded outward, with the cell at the far bound included.
    const auto centreEnd = [](int cells) { return std::min((3 * cells + 3) / 4 + 1, cells); };
    // On 16 columns this spans 4 up to but not including 13, so nine columns.
    const int centre =
        sumOver(*luma, {luma->width / 4, luma->height / 4, centreEnd(luma->width), centreEnd(luma->height)});
    const int surround = sumOver(*luma, {0, 0, luma->width, luma->height}) - centre;
    // A ratio of sums, not of means: an evenly lit grid of 16 by 12 cells gives 63 / 129, about
    // 0.49. A black surround gives 0, whatever the centre holds.
    return surround == 0 ? 0 : std::min(static_cast<float>(centre) / static_cast<float>(surround), kMaxCentreRatio);
}

const FocusWindows* FrameStatistics::focusWindows(const FocusWindowLayout& layout) const
{
    if (!focusGrid() || !colorGrid())
        return nullptr;
    // Only the last layout is remembered, so callers that alternate between two layouts measure
    // again each time. The returned pointer refers to the one shared result, which a call with
    // another layout overwrites.
    if (std::exchange(derived_.focusLayout, layout) != layout)
        focusWindows_ = measureFocusWindows(*focusGrid(), *colorGrid(), layout);
    return &focusWindows_;
}

const BrightRegions* FrameStatistics::brightRegions() const
{
    if (!focusGrid() || !colorGrid())
        return nullptr;
    BrightRegions& regions = brightRegions_;
    if (std::exchange(derived_.brightRegions, true))
        return &regions;

    // Each set compares itself with the other: the ambient frame with the flash frame, and any
    // other frame with the ambient one.
    const FrameStatistics& otherSet = this == &primary() ? handler_.flashFrame_ : primary();
    // The order matters: reducing clears the labels, growing sets them, and split sorts the cells
    // by them.
    reduced_.reduce(*colorGrid(), *focusGrid());
    const int brightCells = reduced_.growBrightRegion(otherSet.reduced_, sceneChange());
    regions.split(reduced_, given_.correction, handler_.weights_.forReducedGrid(colorGrid()->size()));
    // The floor of 1 avoids a division by zero when the grid was too small to reduce. With 50
    // bright cells of 120, the bright part is 41% and the dark part 59%, which lies where the
    // backlight factor peaks.
    regions.bright.percent = brightCells * 100 / std::max(static_cast<int>(reduced_.size.cellCount()), 1);
    regions.dark.percent = 100 - regions.bright.percent;
    regions.backlightFactor = smoothBacklightFactor(handler_.backlightFilter_, backlightFactorOf(regions.dark.percent));
    regions.summarise(handler_.percentiles_);
    return &regions;
}

int FrameStatistics::sceneChange() const
{
    // Measured at most once per frame, since measuring replaces the meter's stored map. The meter
    // compares with the last frame it was given, which need not be the one just before if nobody
    // asked then.
    if (!derived_.sceneChange && lumaMap())
        derived_.sceneChange = handler_.sceneChange_.measure(*lumaMap());
    return derived_.sceneChange.value_or(0);
}

int FrameStatistics::focusChange() const
{
    // Without a focus grid the result is 0 and the meter's history stays as it was.
    if (!derived_.focusChange && focusGrid())
        derived_.focusChange = handler_.focusChange_.measure(*focusGrid());
    return derived_.focusChange.value_or(0);
}

} // namespace qv::aiq
