/*
 * Fills the black level and lens shading blocks of a frame. The black levels also yield a gain per
 * channel, which is multiplied into the shading tables, so they have to be handled first. The
 * tables are resampled from the tuning's grid to one that fits the crop and the sensor's cell
 * size. They are stored in the object, so a later run that computes shading overwrites what an
 * earlier block points to.
 */
#include "isp/sensor_correction.h"

#include "common/numeric.h"
#include "isp/grid_resampling.h"

#include <algorithm>

namespace qv::isp {
namespace {

constexpr std::uint16_t kOneQ10 = 1024;
constexpr std::uint32_t kTableFractionBits = 8;

qv_isp_2_2_black_level blackLevel(const std::uint16_t* levelsQ8, tuning::BayerOrder order)
{
    using tuning::BayerOrder;
    // A Bayer order that is not known is taken as Gbrg. The shift drops two of the eight fraction
    // bits: 4096, which is 16 in Q8, becomes 1024.
    qv_isp_2_2_black_level block{.enabled = 1};
    for (std::size_t i = 0; i < std::size(block.levels); ++i)
        block.levels[i] = levelsQ8[bayerReorder(i, isKnown(order) ? order : BayerOrder::Gbrg, BayerOrder::Grbg)] >> 2;
    return block;
}

/// Stretches black..white back to the full range. A black level that leaves no range is not made up for.
std::uint16_t rangeGainQ10(std::uint16_t blackQ8, int bitDepth)
{
    // For 10 bits, white is 1023 * 256 = 261888. A black level of 64, or 16384 in Q8, then gives
    // 261888 * 1024 / 245504 = 1092, a gain of about 1.07. Capping the depth at 32 keeps the shift
    // and the product within 64 bits.
    const std::uint64_t whiteQ8 = ((std::uint64_t{1} << std::min(bitDepth, 32)) - 1) * 256;
    return blackQ8 < whiteQ8 ? saturate<std::uint16_t>(whiteQ8 * kOneQ10 / (whiteQ8 - blackQ8)) : kOneQ10;
}

std::uint16_t scaledSide(int side, int numerator, int denominator)
{
    // The 0 for a missing scale makes lensShading give up on the block.
    return denominator == 0 ? 0 : saturate<std::uint16_t>(side * numerator / denominator);
}

/// Cells are counted in Bayer quads, and have a point at each corner.
int gridPoints(int pixels, int cellSide)
{
    // The division rounds up, so that a partly covered last cell still gets its far corner. For
    // 3264 pixels and cells of 64: 3391 / 128 = 26 cells, hence 27 points.
    return (pixels + 2 * cellSide - 1) / (2 * cellSide) + 1;
}

} // namespace

void SensorCorrection::run(Blocks& blocks, const qv_aiq_pa_output& adapted, const qv_aiq_sensor_crop* crop)
{
    // Gains of 1 remain if the sensor or its black levels are unknown, so shading can still be
    // computed without them.
    ChannelGains rangeGainsQ10{kOneQ10, kOneQ10, kOneQ10, kOneQ10};
    if (sensor_ && adapted.black_levels) {
        blocks.blackLevel = blackLevel(adapted.black_levels, sensor_->order);
        for (std::size_t channel = 0; channel < kChannels; ++channel)
            rangeGainsQ10[channel] = rangeGainQ10(adapted.black_levels[channel], sensor_->bitDepth);
    }
    if (adapted.shading && adapted.shading->head && adapted.shading->tables && crop)
        blocks.lensShading = lensShading(*adapted.shading, *crop, rangeGainsQ10);
}

int SensorCorrection::cellSide() const
{
    // Without a sensor this count of almost 8 million leads to cells of 64.
    constexpr std::uint32_t kUsualPixels = 3264 * 2448;
    const std::uint32_t pixels = sensor_ ? std::uint32_t{sensor_->width} * sensor_->height : kUsualPixels;
    // The sensor's size decides, not the crop's, so the cells stay the same when the crop changes.
    // A sensor of 1920 x 1080 has about 2 million pixels and gets 32.
    if (pixels < 1'000'000)
        return 16;
    return pixels < 4'000'000 ? 32 : 64;
}

qv_isp_2_2_lens_shading SensorCorrection::lensShading(const qv_aiq_shading& source, const qv_aiq_sensor_crop& crop,
                                                      const ChannelGains& rangeGainsQ10)
{
    const int width = gridPoints(crop.width, cellSide());
    const int height = gridPoints(crop.height, cellSide());
    qv_isp_2_2_lens_shading block{
        .enabled = 1,
        .frame_width = scaledSide(crop.width, crop.horizontal_scale_numerator, crop.horizontal_scale_denominator),
        .frame_height = scaledSide(crop.height, crop.vertical_scale_numerator, crop.vertical_scale_denominator),
        .grid_width = static_cast<std::uint32_t>(width),
        .grid_height = static_cast<std::uint32_t>(height),
        .fraction_bits = kTableFractionBits};
    const std::size_t points = block.grid_width * block.grid_height;
    const int sourceWidth = source.head->width;
    const int sourceHeight = source.head->height;
    // The point limit guards tables_, which has room for kMostGridPoints per channel. A source
    // needs two points a side to have a cell to interpolate in. The empty block returned here has
    // shading disabled.
    if (block.frame_width == 0 || block.frame_height == 0 || points > kMostGridPoints || sourceWidth < 2 ||
        sourceHeight < 2)
        return {};

    // One side that does not shrink is enough to choose upsample; downsample needs both sides to
    // shrink.
    const auto resample = width >= sourceWidth || height >= sourceHeight ? upsample : downsample;
    for (std::size_t channel = 0; channel < kChannels; ++channel) {
        // The tables are packed by the actual number of points, not by the most there can be,
        // because recordShading reads them as one run from the first.
        const std::span table = std::span(tables_).subspan(channel * points, points);
        // Afterwards the range gain is applied: a gain of 4096, which is 1, times 1092 becomes
        // 273, or 1.07 in Q8. Even 65535 * 65535 + 8191 still fits in 32 bits.
        resample({source.tables + channel * sourceWidth * sourceHeight, sourceWidth, sourceHeight},
                 {table.data(), width, height});
        // From 12 + 10 fraction bits to 8; a half rounds down.
        for (std::uint16_t& gain : table)
            gain = saturate<std::uint16_t>((std::uint32_t{gain} * rangeGainsQ10[channel] + 8191) >> 14);
        block.tables[channel] = table.data();
    }
    return block;
}

} // namespace qv::isp
