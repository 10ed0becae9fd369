/*
 * Maps the corners of the output's blocks to positions in the source. The constructor fixes the
 * grid sizes and the normalised output points, which depend on the setup alone. For each warp,
 * compute sends those points through corrected and distorted, scales them to source pixels for the
 * chroma grid, and then derives the luma grid from the chroma grid. copyTo exports either grid in
 * fixed point.
 */
#include "dvs/morph_grid.h"

#include "dvs/fixed_point.h"

namespace qv::dvs {
namespace {

constexpr int kLongestBlockSide = 16384;
constexpr std::int64_t kMostPoints = 1 << 20;

void requirePossibleBlocks(const qv_dvs2_setup& setup, const Printer& print)
{
    const auto sides = std::minmax({setup.oxdim_y, setup.oydim_y, setup.oxdim_uv, setup.oydim_uv});
    // A chroma block must be at least as large as a luma block, with its side doubled to luma
    // pixels. Otherwise lumaSteps_ would be 0, and interpolateLuma divides by it.
    if (sides.first > 0 && sides.second <= kLongestBlockSide && 2 * setup.oxdim_uv >= setup.oxdim_y &&
        2 * setup.oydim_uv >= setup.oydim_y)
        return;
    print("qv_dvs:%s: argument fail:  oxdimUV=%d, oxdimY=%d, oydimUV=%d, oydimY=%d\n", "InitDvisGdc", setup.oxdim_uv,
          setup.oxdim_y, setup.oydim_uv, setup.oydim_y);
    print("qv_dvs:%s: InitDvisGdc: failed\n", "InitCoreAndDetectCoeff");
    throw Error(QV_ERR_ARGUMENT);
}

int blocksCovering(int length, int blockSide)
{
    // Rounds up, so a partly filled block counts: a length of 100 with blocks of 64 gives 163 / 64
    // = 2.
    return (length + blockSide - 1) / blockSide;
}

Point corrected(Point at, const Warp& warp)
{
    const Point correction = displacementAt(at, warp.correction);
    const Point shear = displacementAt(at, warp.rollingShutter);
    // The shear grows with the distance from the middle row: it is zero there and has opposite
    // signs above and below. The zoom comes last and so scales the displacements too.
    return {(at.x + correction.x + at.y * shear.x) * warp.inverseMagnification,
            (at.y + correction.y + at.y * shear.y) * warp.inverseMagnification};
}

Point distorted(Point at, const LensDistortion& lens)
{
    const float radiusSquared = at.x * at.x + at.y * at.y;
    // Nested form of k0 * r^2 + k1 * r^4 + k2 * r^6. With k0 = 0.1 alone, the point (0.5, 0) has
    // r^2 = 0.25 and radial = 0.025, and moves to x = 0.4875.
    const float radial =
        radiusSquared * (lens.radial[0] + radiusSquared * (lens.radial[1] + radiusSquared * lens.radial[2]));
    const float cross = 2 * at.x * at.y;
    return {at.x - at.x * radial - (lens.tangentialX * (2 * at.x * at.x + radiusSquared) + lens.tangentialY * cross),
            at.y - at.y * radial - (lens.tangentialY * (2 * at.y * at.y + radiusSquared) + lens.tangentialX * cross)};
}

Point between(Point from, Point to, float share)
{
    return {from.x + (to.x - from.x) * share, from.y + (to.y - from.y) * share};
}

} // namespace

void PointGrid::copyTo(std::uint32_t* xs, std::uint32_t* ys) const
{
    // Both arrays need room for as many entries as there are points; they are filled row by row.
    for (const Point& point : points) {
        *xs++ = toQ10(point.x);
        *ys++ = toQ10(point.y);
    }
}

MorphGrid::MorphGrid(const qv_dvs2_setup& setup, const Printer& print)
    : sourceCentre_{static_cast<float>(setup.source_bq.width_bq / 2),
                    static_cast<float>(setup.source_bq.height_bq / 2)},
      sourceUnit_(halfDiagonal(setup.source_bq)), shift_{static_cast<float>(setup.gdc_shift_x),
                                                         static_cast<float>(setup.gdc_shift_y)}
{
    requirePossibleBlocks(setup, print);
    const qv_dvs2_size_bq output = setup.output_bq;
    const Extent blocks{blocksCovering(output.width_bq, setup.oxdim_uv),
                        blocksCovering(output.height_bq, setup.oydim_uv)};
    // Chroma sides are doubled to count in luma pixels. With both sides 64 there are 2 luma blocks
    // per chroma block, so 15 chroma blocks have 16 corners and 31 luma corners.
    lumaSteps_ = {2 * setup.oxdim_uv / setup.oxdim_y, 2 * setup.oydim_uv / setup.oydim_y};
    chroma_ = {{setup.oxdim_uv, setup.oydim_uv}, {blocks.columns + 1, blocks.rows + 1}};
    luma_ = {{setup.oxdim_y, setup.oydim_y},
             {blocks.columns * lumaSteps_.columns + 1, blocks.rows * lumaSteps_.rows + 1}};
    // Multiplied in 64 bits and checked before the vectors grow. The chroma grid needs no check of
    // its own, as it never has more points than the luma grid.
    print.require(std::int64_t{luma_.size.columns} * luma_.size.rows <= kMostPoints, "the blocks are too small");
    chroma_.points.resize(chroma_.size.count());
    luma_.points.resize(luma_.size.count());

    const float outputUnit = halfDiagonal(output);
    for (int row = 0; row < chroma_.size.rows; ++row) {
        // The last row and column can lie beyond the output's edge, because the block counts are
        // rounded up.
        const float y = static_cast<float>(row * setup.oydim_uv - output.height_bq / 2) / outputUnit;
        for (int column = 0; column < chroma_.size.columns; ++column)
            outputPoints_.push_back(
                {static_cast<float>(column * setup.oxdim_uv - output.width_bq / 2) / outputUnit, y});
    }
}

void MorphGrid::compute(const Warp& warp)
{
    std::ranges::transform(outputPoints_, chroma_.points.begin(), [&](Point output) {
        const Point source = distorted(corrected(output, warp), warp.lens);
        // Clamped before the shift is added, so a point left of or above the source lands exactly
        // on the shift.
        return Point{std::max(0.0f, source.x * sourceUnit_ + sourceCentre_.x) + shift_.x,
                     std::max(0.0f, source.y * sourceUnit_ + sourceCentre_.y) + shift_.y};
    });
    // Reads the chroma points, so it has to follow the transform.
    interpolateLuma();
    isComputed_ = true;
}

void MorphGrid::interpolateLuma()
{
    auto next = luma_.points.begin();
    for (int row = 0; row < luma_.size.rows; ++row) {
        const int top = row / lumaSteps_.rows;
        // The last luma row falls on the last chroma row, which has none below it. Its share is 0,
        // so repeating the row changes nothing. Columns work the same way: with 2 steps, luma
        // column 3 lies halfway between chroma columns 1 and 2.
        const int bottom = std::min(top + 1, chroma_.size.rows - 1);
        const float down = static_cast<float>(row % lumaSteps_.rows) / lumaSteps_.rows;
        for (int column = 0; column < luma_.size.columns; ++column) {
            const int left = column / lumaSteps_.columns;
            const int right = std::min(left + 1, chroma_.size.columns - 1);
            const float across = static_cast<float>(column % lumaSteps_.columns) / lumaSteps_.columns;
            const Point quads = between(between(chroma_.at(left, top), chroma_.at(right, top), across),
                                        between(chroma_.at(left, bottom), chroma_.at(right, bottom), across), down);
            *next++ = {2 * quads.x, 2 * quads.y};
        }
    }
}

} // namespace qv::dvs
