/*
 * Sizes a margin around the output picture, measures motion on a small picture made straight from
 * the scene, and cuts the output from the larger source with a morph table. The cell grid, the
 * reported sizes and the default cut-out all derive from the sizes that start sets, so it has to
 * run first. Coefficients reach the filters through setFilters, readMotion runs them on the
 * camera's current frame, and setMorphTable stores the table that later calls of warp use.
 */
#include "sim/windows/driver/stabilisation.h"

#include <algorithm>

namespace sim {
namespace {

constexpr int kCellQuads = 64;
constexpr int kSpareColumns = 2; ///< rows of cells are stored wider than they are

/// One pixel for each quad of a raw picture of that size.
Picture quadsOf(const Camera& camera, Size size)
{
    const Scene& scene = camera.scene();
    const Frame& frame = camera.frame();
    const float white = 255 * frame.ambientSignal(0.5);

    // A morph grid has no negative coordinates, so the map gets a margin to shake into.
    const int margin = scene.width() / 8;
    Picture map(scene.width() + margin, scene.height() + margin);
    for (int y = 0; y < map.height; ++y)
        for (int x = 0; x < map.width; ++x)
            map.at(x, y) =
                static_cast<std::uint8_t>(std::min(255.0f, white * scene.nearest(x - margin, y - margin).colour.g));

    // Turns a share of the scene's side into a map position in 1/1024 pixel, where the 0.5 leads
    // from pixel edges to pixel centres. With a side of 800, a margin of 100 and a share of 0.25
    // it is (200 - 0.5 + 100) * 1024 = 306688. Negative positions become 0 before the cast to
    // unsigned.
    const auto place = [&](double share, int side) {
        return static_cast<std::uint32_t>(1024 * std::max(0.0, share * side - 0.5 + margin));
    };
    const View& view = frame.view;
    const std::uint32_t left = place(view.crop.left + view.shiftX, scene.width());
    const std::uint32_t right = place(view.crop.right + view.shiftX, scene.width());
    const std::uint32_t top = place(view.crop.top + view.shiftY, scene.height());
    const std::uint32_t bottom = place(view.crop.bottom + view.shiftY, scene.height());
    const int width = size.width / 2;
    const int height = size.height / 2;
    // The smallest grid, 2 by 2 points: the corners go left to right, the top pair first.
    return warp(map, {2, 2, width, height, {left, right, left, right}, {top, top, bottom, bottom}}, width, height);
}

} // namespace

void Stabilisation::start(Size output)
{
    // Dividing before multiplying keeps the result a multiple of 4: 1920 gives 384, and 1080 gives
    // 216.
    const auto fifthOf = [](int side) { return side / 20 * 4; };
    output_ = output;
    envelope_ = {fifthOf(output.width), fifthOf(output.height)};
    filters_ = {};
    table_.reset();
}

// Only whole cells count. An output of 1920x1080 has a source of 2304x1296, thus 1152x648 quads
// and 18x10 cells, and the last 8 rows of quads lie in no cell.
Size Stabilisation::cells() const
{
    return {sourceSize().width / 2 / kCellQuads, sourceSize().height / 2 / kCellQuads};
}

ByteVector Stabilisation::gridDescription() const
{
    const auto [columns, rows] = cells();
    ByteWriter grid;
    grid.u32s({0, columns, columns + kSpareColumns, rows, rows, kCellQuads});
    return grid.u32s({columns * kCellQuads, rows * kCellQuads}).bytes();
}

ByteVector Stabilisation::sizes() const
{
    const auto [width, height] = output_;
    return ByteWriter().u32s({envelope_.width, envelope_.height, width, height, width, height}).bytes();
}

Nv12 Stabilisation::warp(const Nv12& source) const
{
    // Chroma has half the resolution of luma, so scale 2 halves the window's offset and its size.
    const auto middle = [&](int scale) {
        return MorphGrid::window(envelope_.width / 2.0 / scale, envelope_.height / 2.0 / scale, output_.width / scale,
                                 output_.height / scale);
    };
    return sim::warp(source, table_.value_or(MorphTable{middle(1), middle(2)}), output_.width, output_.height);
}

HRESULT Stabilisation::setFilters(Exchange& call)
{
    require(call.data.size() == 64 && filters_.upload(call.data), "a malformed record of coefficients");
    return S_OK;
}

HRESULT Stabilisation::readMotion(Exchange& call, const Camera& camera)
{
    const auto [columns, rows] = cells();
    // For 18x10 cells this is (20 * 10 + 2) * 32 + 8 = 6472 bytes.
    const std::size_t length = ((columns + kSpareColumns) * rows + 2) * 32 + 8;
    const auto* planes = valueAt<const void*>(call.data, 4);
    require(planes, "motion statistics without planes");
    if (call.data.size() < length)
        return kMoreData;
    if (!filters_.measure(quadsOf(camera, sourceSize()), planes))
        return HRESULT_FROM_WIN32(ERROR_NOT_READY);
    return call.answer(ByteWriter().u32(camera.frame().index));
}

HRESULT Stabilisation::setMorphTable(Exchange& call)
{
    table_ = MorphTable::decode(call.data);
    require(table_.has_value(), "a malformed morph table");
    tableTag_ = call.word(0);
    return S_OK;
}

} // namespace sim
