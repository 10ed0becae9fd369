/*
 * Scores how well a light's shading grid explains a frame, by the colour that remains once the
 * frame is shaded with it and balanced. load() prepares the frame: it resamples each light's grid
 * to the size of the statistics, derives factors from the applied tables, and divides their gain
 * out of the cells. tryLight() then shades those cells with one grid, and colorLeftIn() measures
 * parts of that result, so it speaks for the light tried last. The fitted gains are kept between
 * frames and redone only when the size, the crop or the applied tables change.
 */
#include "aiq/pa/shading_trial.h"

#include <algorithm>
#include <cmath>

namespace qv::aiq::pa {
namespace {

// The table value for a gain of 1, so 8192 doubles a level.
constexpr float kUnityGain = 4096;
constexpr int kClippedSaturation = 127;
constexpr float kMaxBalanceGain = 8;
constexpr float kWhite = 255;

// In the order Gr, R, B, Gb, which the channel index follows throughout the class. Only the
// calibrated and the applied planes are in the sensor's own order, and sensorChannel() leads to
// them.
constexpr std::array kCellChannels{&ColorCell::gr, &ColorCell::r, &ColorCell::b, &ColorCell::gb};

std::size_t sensorChannel(std::size_t cellChannel, tuning::BayerOrder order)
{
    return tuning::bayerReorder(cellChannel, tuning::BayerOrder::Grbg, order);
}

/// Hue, from 0 to 1, times saturation.
float colorfulness(float red, float green, float blue)
{
    const float highest = std::max({red, green, blue});
    const float chroma = highest - std::min({red, green, blue});
    // Catches grey and black alike, so neither division below can be by zero.
    if (chroma <= 0)
        return 0;
    float sextant = 0;
    if (highest == red)
        sextant = (green - blue) / chroma;
    else if (highest == green)
        sextant = 2 + (blue - red) / chroma;
    else
        sextant = 4 + (red - green) / chroma;
    // A highest red with more blue than green gives a negative sextant, which wraps round to the
    // top of the range. For 100, 100, 200 the sextant is 4 and the saturation 0.5, so the result
    // is 4 / 6 * 0.5 = 0.33.
    const float hue = (sextant < 0 ? sextant + 6 : sextant) * (1.0F / 6);
    return hue * (chroma / highest);
}

} // namespace

// The buffers are sized once, for the largest statistics grid and for a whole calibrated plane. A
// frame larger than `maxGrid` would not fit them.
ShadingTrial::ShadingTrial(const tuning::Shading& shading, tuning::BayerOrder order, GridSize maxGrid)
    : shading_(shading), order_(order), lightGains_(shading.grids.size()),
      cropped_(shading.grids.empty() ? 0 : shading.grids.front().plane(0).size()), appliedGains_(maxGrid.cellCount()),
      shaded_(maxGrid.cellCount())
{
    fittedFrom_.reserve(kBayerChannels * cropped_.size());
    for (std::size_t channel = 0; channel < kBayerChannels; ++channel) {
        unshading_[channel].resize(maxGrid.cellCount());
        unshaded_[channel].resize(maxGrid.cellCount());
        for (Planes<std::uint16_t>& gains : lightGains_)
            gains[channel].resize(maxGrid.cellCount());
    }
}

bool ShadingTrial::load(const ColorGrid& frame, const GridCrop& crop, const ShadingTables& applied)
{
    // Comes before fitApplied(), which resamples to the size_ that is set here.
    if ((frame.size() != size_ || crop != crop_) && !fitLights(frame.size(), crop))
        return false;
    if (!fitApplied(applied))
        return false;
    for (std::size_t channel = 0; channel < kBayerChannels; ++channel) {
        const std::vector<float>& unshading = unshading_[channel];
        for (std::size_t i = 0; i < frame.cells.size(); ++i) {
            const ColorCell& cell = frame.cells[i];
            // A clipped cell becomes 0 in all channels, as its levels no longer show the true
            // colour. It then adds nothing to the sums or the squares, but still counts in the
            // area.
            const bool usable = cell.saturation < kClippedSaturation && unshading[i] != 0;
            const auto level = static_cast<float>(cell.*kCellChannels[channel]);
            unshaded_[channel][i] = usable ? level * unshading[i] : 0;
        }
    }
    return true;
}

/// Resamples the applied tables to the statistics' size, and turns them into the factors that take them out. They
/// seldom change from one frame to the next, and tables that did not change are not fitted again.
bool ShadingTrial::fitApplied(const ShadingTables& applied)
{
    const auto sameAsFitted = [&] {
        if (fittedFromSize_.cellCount() == 0 || fittedFromSize_ != applied.plane(0).size())
            return false;
        for (std::size_t plane = 0; plane < kBayerChannels; ++plane) {
            const std::size_t cellCount = fittedFromSize_.cellCount();
            if (!std::ranges::equal(applied.plane(plane).cells,
                                    std::span(fittedFrom_).subspan(plane * cellCount, cellCount)))
                return false;
        }
        return true;
    };
    if (sameAsFitted())
        return true;

    // Forgotten before the factors are overwritten, so that a failure halfway makes the next load
    // fit them again.
    fittedFromSize_ = {};
    fittedFrom_.clear();
    for (std::size_t channel = 0; channel < kBayerChannels; ++channel) {
        if (!resample(applied.plane(sensorChannel(channel, order_)), gridOver(appliedGains_, size_)))
            return false;
        for (std::size_t i = 0; i < size_.cellCount(); ++i) {
            const auto gain = static_cast<float>(appliedGains_[i]);
            unshading_[channel][i] = appliedGains_[i] != 0 ? kUnityGain / gain : 0;
        }
    }
    // A copy is needed, as the next mix overwrites the applied tables in place.
    for (std::size_t plane = 0; plane < kBayerChannels; ++plane)
        fittedFrom_.insert(fittedFrom_.end(), applied.plane(plane).cells.begin(), applied.plane(plane).cells.end());
    fittedFromSize_ = applied.plane(0).size();
    return true;
}

bool ShadingTrial::fitLights(GridSize size, const GridCrop& crop)
{
    // Stays empty until all grids are fitted, so a failure is not taken for a finished fit. The
    // applied tables must be fitted again too, since their factors have the old size.
    size_ = {};
    fittedFromSize_ = {};
    const Grid<std::uint16_t> cropped = gridOver(cropped_, crop.size);
    for (std::size_t grid = 0; grid < lightGains_.size(); ++grid) {
        for (std::size_t channel = 0; channel < kBayerChannels; ++channel) {
            const std::size_t plane = sensorChannel(channel, order_);
            // The rows of a crop lie apart in the calibrated plane, so they are packed together
            // before resampling.
            for (int row = 0; row < cropped.height; ++row)
                std::ranges::copy(croppedRow(shading_, grid, plane, crop, row), cropped.row(row).begin());
            if (!resample(cropped.readOnly(), gridOver(lightGains_[grid][channel], size)))
                return false;
        }
    }
    size_ = size;
    crop_ = crop;
    return true;
}

// Needs a successful load() first, and overwrites the result of the light before.
std::optional<float> ShadingTrial::tryLight(std::size_t grid)
{
    const Planes<std::uint16_t>& gains = lightGains_[grid];
    for (std::size_t i = 0; i < size_.cellCount(); ++i) {
        const auto level = [&](std::size_t channel) {
            return unshaded_[channel][i] * (static_cast<float>(gains[channel][i]) / kUnityGain);
        };
        shaded_[i] = {level(1), (level(0) + level(3)) / 2, level(2)};
    }
    return colorLeft({0, 0, size_}, size_.cellCount());
}

std::optional<float> ShadingTrial::colorLeftIn(const CellRect& region) const
{
    if (region.size.cellCount() == 0)
        return std::nullopt;
    // The margin is not visited but still counts in the area: a region of 4 by 4 cells sums 9 and
    // divides by 16. A region one cell wide visits none and gives nothing.
    return colorLeft({region.left, region.top, {region.size.width - 1, region.size.height - 1}},
                     region.size.cellCount());
}

std::optional<float> ShadingTrial::colorLeft(const CellRect& cells, std::size_t area) const
{
    const auto forEachCell = [&](auto visit) {
        for (int y = cells.top; y < cells.top + cells.size.height; ++y) {
            for (const Color& color : gridOver(shaded_, size_).row(y).subspan(cells.left, cells.size.width))
                visit(color);
        }
    };

    Color sum;
    forEachCell([&](const Color& color) {
        sum = {sum.red + color.red, sum.green + color.green, sum.blue + color.blue};
    });
    const auto [weakest, strongest] = std::minmax({sum.red, sum.green, sum.blue});
    // Also ends the case of no cells at all, before anything is divided by a zero sum or area.
    if (weakest <= 0 || strongest / weakest > kMaxBalanceGain)
        return std::nullopt;

    // Raises the weaker channels to the strongest: sums of 100, 200 and 50 get gains of 2, 1 and
    // 4.
    const Color gain{strongest / sum.red, strongest / sum.green, strongest / sum.blue};
    float squares = 0;
    forEachCell([&](const Color& color) {
        // Clipping at white makes a cell that exceeds it in all three channels count as
        // colourless.
        const float left =
            colorfulness(std::min(gain.red * color.red, kWhite), std::min(gain.green * color.green, kWhite),
                         std::min(gain.blue * color.blue, kWhite));
        squares += left * left;
    });
    // The root mean square lets a few strongly coloured cells outweigh many faint ones.
    return std::sqrt(squares / static_cast<float>(area));
}

} // namespace qv::aiq::pa
