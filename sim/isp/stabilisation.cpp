/*
 * Measures motion in small grey pictures and warps pictures through grids of source coordinates.
 * quadPicture() makes the grey input at half size, MotionFilters::upload() keeps a copy of the
 * host's coefficients, and measure() filters the row and column sums of each cell into the host's
 * own planes. It needs an upload first, as without coefficients no cell fits. Separately, a
 * MorphGrid comes from window() or a decoded MorphTable, and onEdge() interpolates it for both
 * warp() and sourceOf(). Coordinates are stored in 1/1024 pixels and worked with in 1/65536.
 */
#include "sim/isp/stabilisation.h"

#include "sim/camera/module.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sim {
namespace {

// Byte offsets in the coefficient and the statistics record.
constexpr std::size_t kGridWidth = 4;
// Cells from one row to the next in the target planes, which may be more than the grid is wide.
constexpr std::size_t kRowStride = 8;
constexpr std::size_t kGridHeight = 12;
constexpr std::size_t kStoredRows = 16;
constexpr std::size_t kCellSize = 20;
// Coefficients in each of the first four planes, and below it in each of the last four.
constexpr std::size_t kHorizontalCount = 24;
constexpr std::size_t kVerticalCount = 28;
constexpr std::size_t kAddresses = 32;
constexpr std::size_t kPlanesEachWay = 4;

constexpr int kCoordinateOne = 1024;

// Copies the field out, so the record need not be aligned. It checks no length: that is up to the
// caller.
template <typename T>
T fieldAt(const void* record, std::size_t offset)
{
    T value;
    std::memcpy(&value, static_cast<const std::uint8_t*>(record) + offset, sizeof value);
    return value;
}

// The addresses are used as they stand, and the memory behind them remains the host's.
template <typename T>
std::array<T*, 8> planesOf(const void* record)
{
    return fieldAt<std::array<T*, 8>>(record, kAddresses);
}

/// Sums one square cell down its columns and along its rows.
void project(const std::uint8_t* corner, int stride, std::span<int> columnSums, std::span<int> rowSums)
{
    // measure() reuses the same buffers for each cell. Column sums build up over the rows and must
    // start from zero, whereas each row sum is simply overwritten.
    std::ranges::fill(columnSums, 0);
    for (int& rowSum : rowSums) {
        int sum = 0;
        for (std::size_t x = 0; x < columnSums.size(); ++x) {
            columnSums[x] += corner[x];
            sum += corner[x];
        }
        rowSum = sum;
        corner += stride;
    }
}

std::int32_t response(std::span<const int> sums, const std::int16_t* coefficients)
{
    constexpr int kScale = 1024; // 255 x 8192 x 1024 is just below 2^31
    std::int64_t total = 0;
    for (const int sum : sums)
        total += std::int64_t{sum} * *coefficients++;
    // Dividing by the cell's area makes the result independent of its size. The cast to a signed
    // type matters: dividing by an unsigned size would turn a negative total into a huge positive
    // one.
    return static_cast<std::int32_t>(total * kScale / static_cast<std::int64_t>(sums.size() * sums.size()));
}

struct SourcePlane {
    const std::uint8_t* pixels;
    int width;
    int height;
};

/// In 1/65536 pixels, which holds any coordinate of a table.
struct Position {
    std::int32_t x;
    std::int32_t y;
};

/// On the vertical edge that starts at a grid point.
Position onEdge(const MorphGrid& grid, int point, int rowsDown)
{
    const auto along = [&](const std::vector<std::uint32_t>& values) {
        const std::int64_t mix = std::int64_t{values[point]} * (grid.blockHeight - rowsDown) +
                                 std::int64_t{values[point + grid.columns]} * rowsDown;
        // The factor 64 takes 1/1024 to 1/65536 pixels. The cap, 8192 pixels, keeps the value and
        // later differences and steps within 32 bits.
        return static_cast<std::int32_t>(std::min<std::int64_t>(mix * 64 / grid.blockHeight, 1 << 29));
    };
    return {along(grid.x), along(grid.y)};
}

template <int Channels>
void warpRun(SourcePlane source, Position at, Position step, int count, std::uint8_t* output)
{
    const int stride = source.width * Channels;
    // Short of the last pixel by the least amount, so that the next one can always be read.
    const Position last{((source.width - 1) << 16) - 1, ((source.height - 1) << 16) - 1};
    // Only upper limits are needed: grid coordinates are unsigned, and a step rounded towards zero
    // never carries the run past its right edge.
    for (; count > 0; --count, at.x += step.x, at.y += step.y) {
        const int x = std::min(at.x, last.x);
        const int y = std::min(at.y, last.y);
        // Weights from 0 to 256, rounded from the 16-bit fraction. At `last` the fraction rounds
        // up to 256, so the final pixel still comes out exactly.
        const int right = ((x & 0xFFFF) + 128) >> 8;
        const int down = ((y & 0xFFFF) + 128) >> 8;
        const std::uint8_t* pixel = source.pixels + (y >> 16) * stride + (x >> 16) * Channels;
        for (int channel = 0; channel < Channels; ++channel, ++pixel) {
            // Upper and lower carry 8 fraction bits, and their mix 16, which the last shift
            // removes after adding a half. Pixels 100 and 200 with a weight of 64 give 32000, or
            // 125 x 256.
            const int upper = pixel[0] * 256 + (pixel[Channels] - pixel[0]) * right;
            const int lower = pixel[stride] * 256 + (pixel[stride + Channels] - pixel[stride]) * right;
            *output++ = static_cast<std::uint8_t>((upper * 256 + (lower - upper) * down + 0x8000) >> 16);
        }
    }
}

template <int Channels>
void warpPlane(SourcePlane source, const MorphGrid& grid, int width, int height, std::uint8_t* output)
{
    // Interpolation needs a neighbour each way, so a thinner source leaves the output untouched.
    if (source.width < 2 || source.height < 2)
        return;
    // Output beyond the last grid point is not written. This also guarantees that each block has
    // points to its right and below.
    const int coveredWidth = std::min(width, (grid.columns - 1) * grid.blockWidth);
    const int coveredHeight = std::min(height, (grid.rows - 1) * grid.blockHeight);
    for (int row = 0; row < coveredHeight; ++row) {
        for (int column = 0; column < coveredWidth; column += grid.blockWidth) {
            const int point = row / grid.blockHeight * grid.columns + column / grid.blockWidth;
            const Position left = onEdge(grid, point, row % grid.blockHeight);
            const Position right = onEdge(grid, point + 1, row % grid.blockHeight);
            // Rounding towards zero loses less than 1/65536 pixel a step, so under 1/1024 over a
            // block of 64. Each block starts afresh from its own edge, so the error does not add
            // up along the row.
            const Position step{(right.x - left.x) / grid.blockWidth, (right.y - left.y) / grid.blockWidth};
            warpRun<Channels>(source, left, step, std::min(grid.blockWidth, coveredWidth - column),
                              output + (row * width + column) * Channels);
        }
    }
}

// Each output pixel is `toGrey` of the sum of 2 x 2 input pixels. An odd last column or row is
// left out.
template <typename Pixel, typename ToGrey>
Picture sumQuads(const Pixel* pixels, int width, int height, ToGrey toGrey)
{
    Picture quads(width / 2, height / 2);
    std::uint8_t* output = quads.pixels.data();
    for (int y = 0; y < quads.height; ++y) {
        const Pixel* upper = pixels + 2 * y * width;
        const Pixel* lower = upper + width;
        for (int x = 0; x + 1 < width; x += 2)
            *output++ = static_cast<std::uint8_t>(toGrey(upper[x] + upper[x + 1] + lower[x] + lower[x + 1]));
    }
    return quads;
}

} // namespace

// Each quad holds one red, two green and one blue pixel, so its sum is a grey. Four pixels bring
// four black levels and two more bits, and the shift keeps the top eight.
Picture quadPicture(const Bayer& bayer)
{
    return sumQuads(bayer.pixels.data(), bayer.width, bayer.height,
                    [](int sum) { return std::max(0, sum - 4 * module::kBlackLevel) >> (module::kBitDepth + 2 - 8); });
}

// Reads the luma plane alone, and rounds the mean: a sum of 42 gives 11.
Picture quadPicture(const Nv12& image)
{
    return sumQuads(image.bytes.data(), image.width, image.height, [](int sum) { return (sum + 2) / 4; });
}

// All checks come before the first copy, so a refused record leaves the earlier filters in place.
// The host's planes need to stay readable only during the call.
bool MotionFilters::upload(std::span<const std::uint8_t> record)
{
    if (record.size() < kAddresses + planes_.size() * sizeof(void*))
        return false;
    const auto sources = planesOf<const std::int16_t>(record.data());
    if (std::ranges::count(sources, nullptr) > 0)
        return false;
    for (std::size_t plane = 0; plane < planes_.size(); ++plane) {
        const auto count =
            fieldAt<std::uint32_t>(record.data(), plane < kPlanesEachWay ? kHorizontalCount : kVerticalCount);
        planes_[plane].assign(sources[plane], sources[plane] + count);
    }
    return true;
}

bool MotionFilters::measure(const Picture& quads, const void* statisticsRecord) const
{
    const auto word = [&](std::size_t offset) { return fieldAt<std::uint32_t>(statisticsRecord, offset); };
    const std::size_t columns = word(kGridWidth);
    const std::size_t rows = word(kGridHeight);
    const std::size_t side = word(kCellSize);
    const auto targets = planesOf<std::int32_t>(statisticsRecord);
    // The zero test has to come first, since the later ones divide by `side`. A cell must fit both
    // the picture and the coefficients: 320 pixels, 300 coefficients and a side of 16 allow 300 /
    // 16 = 18 columns. Nothing is written on refusal.
    if (side == 0 || quads.channels != 1 || std::ranges::count(targets, nullptr) > 0 || columns > word(kRowStride) ||
        rows > word(kStoredRows) || columns > std::min<std::size_t>(quads.width, planes_.front().size()) / side ||
        rows > std::min<std::size_t>(quads.height, planes_.back().size()) / side)
        return false;

    std::vector<int> columnSums(side);
    std::vector<int> rowSums(side);
    for (std::size_t row = 0; row < rows; ++row) {
        for (std::size_t column = 0; column < columns; ++column) {
            // The index is row * side lines down and column * side pixels across.
            project(&quads.pixels[(row * quads.width + column) * side], quads.width, columnSums, rowSums);
            const std::size_t cell = row * word(kRowStride) + column;
            // Coefficients run over the whole picture, not one cell, so each cell takes the
            // stretch at its own position. The first four planes filter column sums, and the
            // others row sums.
            for (std::size_t plane = 0; plane < planes_.size(); ++plane)
                targets[plane][cell] = plane < kPlanesEachWay ? response(columnSums, &planes_[plane][column * side])
                                                              : response(rowSums, &planes_[plane][row * side]);
        }
    }
    return true;
}

// One block whose four corners, listed row by row, lie `width` and `height` apart at unchanged
// scale. Corners are held at zero one by one, as coordinates are unsigned: a left of -10 with a
// width of 100 spreads source columns 0 to 90 over the 100.
MorphGrid MorphGrid::window(double left, double top, int width, int height)
{
    const auto fixed = [](double pixels) {
        return static_cast<std::uint32_t>(std::lround(std::max(0.0, pixels) * kCoordinateOne));
    };
    return {2,
            2,
            width,
            height,
            {fixed(left), fixed(left + width), fixed(left), fixed(left + width)},
            {fixed(top), fixed(top), fixed(top + height), fixed(top + height)}};
}

std::array<double, 2> MorphGrid::sourceOf(int column, int row) const
{
    // A place on the far border belongs to the last block, with full weight on its far points.
    const int blockColumn = std::min(column / blockWidth, columns - 2);
    const int blockRow = std::min(row / blockHeight, rows - 2);
    const Position left = onEdge(*this, blockRow * columns + blockColumn, row - blockRow * blockHeight);
    const Position right = onEdge(*this, blockRow * columns + blockColumn + 1, row - blockRow * blockHeight);
    const double across = static_cast<double>(column) / blockWidth - blockColumn;
    // In pixels, and without the step rounding and source limits of warpRun(), so it can differ
    // slightly from what warp() reads.
    return {(left.x + (right.x - left.x) * across) / 65536, (left.y + (right.y - left.y) * across) / 65536};
}

// Both arrays hold luma first and then chroma: columns and rows in one, x and y in the other, so
// `first` is 0 or 2 for both. The points are copied, and the table does not depend on the host's
// memory afterwards.
MorphTable MorphTable::copyOf(std::array<std::uint32_t, 4> sizes, std::array<const std::uint32_t*, 4> coordinates)
{
    const auto grid = [&](std::size_t first, int blockHeight) {
        const std::size_t count = sizes[first] * sizes[first + 1];
        return MorphGrid{static_cast<int>(sizes[first]),
                         static_cast<int>(sizes[first + 1]),
                         64,
                         blockHeight,
                         {coordinates[first], coordinates[first] + count},
                         {coordinates[first + 1], coordinates[first + 1] + count}};
    };
    return {grid(0, 64), grid(2, 32)};
}

std::optional<MorphTable> MorphTable::decode(std::span<const std::uint8_t> record)
{
    constexpr std::size_t kSizes = 4;
    constexpr std::size_t kWideAddresses = 24;
    if (record.size() < kWideAddresses + 4 * sizeof(std::uint64_t))
        return std::nullopt;
    const auto sizes = fieldAt<std::array<std::uint32_t, 4>>(record.data(), kSizes);
    std::array<const std::uint32_t*, 4> coordinates;
    // Each address has a slot of eight bytes, whatever the size of a pointer.
    for (std::size_t index = 0; index < coordinates.size(); ++index)
        coordinates[index] =
            fieldAt<const std::uint32_t*>(record.data(), kWideAddresses + index * sizeof(std::uint64_t));
    // Fewer than two points a side make no block to interpolate in. The upper limit keeps a grid
    // to 1024 x 1024 points, so the product in copyOf() cannot overflow.
    if (std::ranges::min(sizes) < 2 || std::ranges::max(sizes) > 1024 || std::ranges::count(coordinates, nullptr) > 0)
        return std::nullopt;
    return copyOf(sizes, coordinates);
}

Picture warp(const Picture& source, const MorphGrid& grid, int width, int height)
{
    Picture output(width, height, source.channels);
    // The source must have one channel or three.
    const auto warpChannels = source.channels == 3 ? warpPlane<3> : warpPlane<1>;
    warpChannels({source.pixels.data(), source.width, source.height}, grid, width, height, output.pixels.data());
    return output;
}

Nv12 warp(const Nv12& source, const MorphTable& table, int width, int height)
{
    Nv12 output(width, height);
    warpPlane<1>({source.bytes.data(), source.width, source.height}, table.luma, width, height, output.bytes.data());
    // Cb and Cr are warped together as one picture of two channels and half the size, so the
    // chroma grid counts in chroma pixels.
    warpPlane<2>({source.bytes.data() + source.chromaOffset(0, 0), source.width / 2, source.height / 2}, table.chroma,
                 width / 2, height / 2, output.bytes.data() + output.chromaOffset(0, 0));
    return output;
}

} // namespace sim
