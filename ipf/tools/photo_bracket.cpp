/*
 * Prepares two photographs for HDR registration, runs it, and judges the motion that comes out.
 * nv12Of makes the frames; motionOf then builds a PhotoBracket, whose constructor fills the
 * exposure records and pyramids that registerFrame hands to registerImages. The records have to be
 * matched before the pyramids are made, since the levels and mappings come from that step. The
 * pyramids point into pixels that the bracket owns. warpRefusal and inverseOf need only the
 * resulting transform, the former with the frame geometry as well.
 */
#include "ipf/tools/photo_bracket.h"

#include "ipf/hdr/exposure_table.h"
#include "ipf/hdr/warp_grid.h"
#include "ipf/registration/registration.h"
#include "sim/hdr/programs.h"

#include <cmath>
#include <cstdio>
#include <numeric>

namespace qv::hdr {
namespace {

// Averages the first `pixels` bytes, which in NV12 are the luma plane, and so leaves chroma out.
// `pixels` must not be 0 or exceed the frame.
double meanLuma(const std::vector<std::uint8_t>& frame, std::size_t pixels)
{
    return std::accumulate(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(pixels), 0.0) /
           static_cast<double>(pixels);
}

} // namespace

std::vector<std::uint8_t> nv12Of(const sim::Picture& rgb)
{
    const int width = rgb.width & ~1;
    const int height = rgb.height & ~1;
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(width) * height * 3 / 2);
    const auto luma = [&rgb](int x, int y) {
        return 0.299 * rgb.at(x, y, 0) + 0.587 * rgb.at(x, y, 1) + 0.114 * rgb.at(x, y, 2);
    };
    const auto level = [](double value) { return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L)); };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            frame[static_cast<std::size_t>(y) * width + x] = level(luma(x, y));
    }
    std::uint8_t* chroma = frame.data() + static_cast<std::size_t>(width) * height;
    for (int y = 0; y < height; y += 2) {
        for (int x = 0; x < width; x += 2) {
            // These are sums over four pixels, which is why the differences below are divided by
            // 4. Pure red (255, 0, 0) has luma 76.245, giving Cb 85 and Cr 255.
            double y4 = 0;
            double blue = 0;
            double red = 0;
            for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
                y4 += luma(x + dx, y + dy);
                blue += rgb.at(x + dx, y + dy, 2);
                red += rgb.at(x + dx, y + dy, 0);
            }
            // A chroma row is as long as a luma row, with Cb at even positions and Cr right after
            // it.
            chroma[y / 2 * width + x] = level(128 + 0.564 * (blue - y4) / 4);
            chroma[y / 2 * width + x + 1] = level(128 + 0.713 * (red - y4) / 4);
        }
    }
    return frame;
}

PhotoBracket::PhotoBracket(const std::vector<std::uint8_t>& middle, const std::vector<std::uint8_t>& frame,
                           Geometry geometry)
    : state(initialState(geometry))
{
    const std::size_t pixels = geometry.lumaBytes();
    // A frame exactly as bright as the middle one counts as the brighter and takes the last place.
    slot = meanLuma(frame, pixels) < meanLuma(middle, pixels) ? 0 : kFrameCount - 1;
    // The one photograph fills both outer places, so that every place has a frame; registerFrame
    // leaves out the one that is not `slot`.
    const std::array<const std::vector<std::uint8_t>*, kFrameCount> frames = {&frame, &middle, &frame};

    std::array<qv_hdr_exposure_table, kExposureTableCount> tables{};
    for (int index = 0; index < kFrameCount; ++index)
        countLevels(frames[index]->data(), geometry, tables[index]);
    matchExposures(tables, state.alignment);

    // The pyramids as the ISP makes them, each from the table kept for it: the reference's twice, the second time for
    // the last frame.
    const std::array levels = pyramidLevels(state.alignment);
    for (int index = 0; index < kPyramidCount; ++index) {
        // Indices past the last frame go back to the reference, while the table below still
        // advances with the index.
        const std::vector<std::uint8_t>& source = *frames[index < kFrameCount ? index : kReferenceFrame];
        levelPixels[index] = sim::makePyramid({source.data(), pixels}, static_cast<int>(geometry.width),
                                              static_cast<int>(geometry.height),
                                              tables[kFirstPyramidTable + index].mapping, levels[index]);
        // The pointer leads into levelPixels, which must therefore stay as it is while the
        // pyramids are in use. A copied bracket would point into the pixels of the one it came
        // from.
        pyramids[index] = {levelPixels[index].data(), state.pyramid, levels[index]};
    }
}

std::optional<Transform> PhotoBracket::registerFrame()
{
    // Changes a copy, so the matched records in `state` stay whole. The place switched off is the
    // opposite outer one: 2 when slot is 0, and 0 when slot is 2.
    auto records = state.alignment;
    records[kFrameCount - 1 - slot].registers = false;
    if (!registerImages(pyramids, records, state.transforms))
        return std::nullopt;
    return state.transforms[slot];
}

std::optional<Transform> motionOf(const std::vector<std::uint8_t>& middle, const std::vector<std::uint8_t>& frame,
                                  Geometry geometry)
{
    return PhotoBracket(middle, frame, geometry).registerFrame();
}

std::optional<std::string> warpRefusal(Geometry geometry, const Transform& motion)
{
    const WarpCanvas canvas(geometry);
    // The grid's own verdict decides; everything below only finds the words for a refusal.
    const qv_hdr_warp_grid grid = buildWarpGrid(canvas, motion);
    if (grid.usable)
        return std::nullopt;
    std::array<char, 128> reason{};
    // A grid without a row span is one too wide for the tables, or one whose corners left the margins.
    if (canvas.gridColumns() > kGridPitch) {
        std::snprintf(reason.data(), reason.size(), "its grid would have %u columns, more than the %u it holds",
                      canvas.gridColumns(), kGridPitch);
    } else if (grid.rowSpan == 0) {
        const CornerShift shift = largestCornerShift(canvas, motion);
        std::snprintf(reason.data(), reason.size(),
                      "a corner moves %.2f%% of the frame, beyond its margin of %.2f%% that way", 100 * shift.moved,
                      100 * shift.allowed);
    } else {
        std::snprintf(reason.data(), reason.size(),
                      "a row of its grid reads %u rows of the frame, outside the %u to %u that the ISP holds",
                      grid.rowSpan, kFewestSpannedRows, kMostSpannedRows);
    }
    return reason.data();
}

Transform inverseOf(const Transform& m)
{
    // The adjugate is the inverse up to a factor, and a homography keeps its meaning under any
    // factor, so dividing by the last element replaces the determinant. Scaling by 2, diagonal (2,
    // 2, 1), has the adjugate diagonal (2, 2, 4) and gives (0.5, 0.5, 1). The upper-left 2x2 part
    // must have a determinant other than 0.
    const Transform adjugate = {m[4] * m[8] - m[5] * m[7], m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
                                m[5] * m[6] - m[3] * m[8], m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
                                m[3] * m[7] - m[4] * m[6], m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3]};
    Transform inverse;
    std::ranges::transform(adjugate, inverse.begin(), [&](double element) { return element / adjugate[8]; });
    return inverse;
}

} // namespace qv::hdr
