/*
 * Finds how far every axis may move, first from the envelope and then from what the GDC can fetch.
 * Each axis gets the limit it would have alone, scaled down by its weight's share; the output's
 * corner block is then mapped into the source at those limits, under every mix of signs of
 * rotation, pan and tilt. If that breaks a constraint, all limits but the shifts drop to 0 and the
 * block is tried again. Only if this fails too, or the sizes are impossible, does the caller get
 * nothing.
 */
#include "dvs/displacement_limits.h"

#include "dvs/fixed_point.h"
#include "dvs/gdc_constraints.h"

#include <bit>

namespace qv::dvs {
namespace {

constexpr int kGuardQuads = 2;      ///< of the envelope, never used
constexpr float kRelaxRate = 0.99f; ///< of the rest, used
constexpr int kLargestWeight = 100;
constexpr int kWidestSourceBlock = 127; ///< pixels that the firmware fetches for a luma block
constexpr int kTallestSourceBlock = 95;
constexpr int kImpossible = -1;

struct Outcome {
    int errors = 0; ///< kImpossible, or a count of violations
    PerAxis limits{};
    bool canFollow = false; ///< the GDC, within `limits`
};

/// What is left of the source without filter margin and envelope.
qv_dvs2_size_bq viewOf(const qv_dvs2_setup& setup)
{
    return {setup.source_bq.width_bq - setup.ispfilter_bq.width_bq - setup.envelope_bq.width_bq,
            setup.source_bq.height_bq - setup.ispfilter_bq.height_bq - setup.envelope_bq.height_bq};
}

void printArguments(const qv_dvs2_setup& setup, const AxisWeights& weights, float zoom, const Printer& print)
{
    print("qv_dvs:Get_DvisDisplaceLimit:\n");
    print("qv_dvs:  args ----\n");
    print("qv_dvs:    num_axis = %d\n", setup.num_axis);
    print("qv_dvs:    axis_weight = {%d, %d, %d, %d, %d};\n", weights.shift, weights.zoom, weights.rotation,
          weights.pan, weights.tilt);
    print("qv_dvs:    GdcOutWidthNoDS = %d\n", viewOf(setup).width_bq);
    print("qv_dvs:    GdcOutHeightNoDS = %d\n", viewOf(setup).height_bq);
    print("qv_dvs:    GdcOutWidth = %d\n", setup.output_bq.width_bq);
    print("qv_dvs:    GdcOutHeight = %d\n", setup.output_bq.height_bq);
    print("qv_dvs:    InWidth = %d\n", setup.source_bq.width_bq);
    print("qv_dvs:    InHeight = %d\n", setup.source_bq.height_bq);
    print("qv_dvs:    Envelope_H = %d\n", setup.envelope_bq.width_bq);
    print("qv_dvs:    Envelope_V = %d\n", setup.envelope_bq.height_bq);
    print("qv_dvs:    FoVRate = %f\n", baseFieldOfView(setup));
    print("qv_dvs:    DigitalZoom = %f\n", zoom);
    print("qv_dvs:    oxdimY = %d\n", setup.oxdim_y);
    print("qv_dvs:    oydimY = %d\n", setup.oydim_y);
    print("qv_dvs:  ---------\n");
    print("qv_dvs:  GdcInvMag = %f\n", baseFieldOfView(setup) / zoom);
    print("qv_dvs:  relax_rate = %f\n", kRelaxRate);
    print("qv_dvs:  ---------\n");
}

PerAxis sharesOf(const AxisWeights& weights)
{
    const auto capped = [](int weight) { return static_cast<float>(std::min(weight, kLargestWeight)); };
    PerAxis shares{capped(weights.shift),    capped(weights.shift), capped(weights.zoom),
                   capped(weights.rotation), capped(weights.pan),   capped(weights.tilt)};
    // The two translations do not compete for room, and count once.
    const float total = std::accumulate(shares.begin() + kShiftY, shares.end(), 0.0f);
    // With all weights 0 the shares are 0, not 0 / 0, and so are the limits. Equal weights above 0
    // give shares of 0.2: five parts, though there are six entries.
    for (float& share : shares)
        share = total > 0 ? share / total : 0;
    return shares;
}

/// `scale` is in source quads for a unit of the output.
PerAxis shareEnvelope(const qv_dvs2_setup& setup, const AxisWeights& weights, float scale)
{
    const auto width = static_cast<float>(setup.source_bq.width_bq);
    const auto height = static_cast<float>(setup.source_bq.height_bq);
    // Half the envelope lies on each side, and the tighter direction sets the fraction for both. A
    // source of 1000 by 500 quads with an envelope of 102 by 42 gives min(100 / 1000, 40 / 500) /
    // 2 = 0.04, which is 40 by 20 quads before the division by scale.
    const float margin = 0.5f * std::min((setup.envelope_bq.width_bq - kGuardQuads) / width,
                                         (setup.envelope_bq.height_bq - kGuardQuads) / height);
    const Point room{margin * width / scale, margin * height / scale};
    const float outputUnit = halfDiagonal(setup.output_bq);
    const Point corner{0.5f * setup.output_bq.width_bq / outputUnit, 0.5f * setup.output_bq.height_bq / outputUnit};

    // The limit of each axis if it had the room to itself: the room divided by how far one unit of
    // the axis moves the corner. With corner (0.8, 0.6) and room (0.04, 0.03), zoom gets 0.05,
    // rotation min(0.067, 0.0375) = 0.0375 and pan 0.0625.
    PerAxis limits{room.x,
                   room.y,
                   room.x / corner.x,
                   std::min(room.x / corner.y, room.y / corner.x),
                   std::min(room.x / (corner.x * corner.x), room.y / (corner.x * corner.y)),
                   std::min(room.x / (corner.x * corner.y), room.y / (corner.y * corner.y))};
    const PerAxis shares = sharesOf(weights);
    for (std::size_t axis = 0; axis < kAxes; ++axis)
        limits[axis] *= shares[axis] * kRelaxRate;
    return limits;
}

/// The output's top-left luma block, in source pixels.
Tetragon<Point> cornerBlock(const qv_dvs2_setup& setup, const PerAxis& motion, float scale)
{
    const float outputUnit = halfDiagonal(setup.output_bq);
    // Takes output quads from the top left, centres them and divides by the half diagonal, adds
    // the motion, scales to source quads about the source's centre, and doubles them into pixels.
    const auto inSource = [&](int column, int row) {
        const Point at{static_cast<float>(column - setup.output_bq.width_bq / 2) / outputUnit,
                       static_cast<float>(row - setup.output_bq.height_bq / 2) / outputUnit};
        const Point moved = displacementAt(at, motion);
        return Point{2 * ((at.x + moved.x) * scale + static_cast<float>(setup.source_bq.width_bq / 2)),
                     2 * ((at.y + moved.y) * scale + static_cast<float>(setup.source_bq.height_bq / 2))};
    };
    // oxdim_y and oydim_y are in pixels, while inSource() takes quads.
    const int right = setup.oxdim_y / 2;
    const int bottom = setup.oydim_y / 2;
    return {inSource(0, 0), inSource(right, 0), inSource(0, bottom), inSource(right, bottom)};
}

Point spanOf(Point a, Point b)
{
    return {std::abs(a.x - b.x), std::abs(a.y - b.y)};
}

/// Whether the top or bottom edge crosses more lines than the GDC holds of a block this wide.
bool isTooSteep(const Tetragon<Point>& block, float width)
{
    // saturate() keeps the conversion defined for NaN and overflow. The width plus 2 is rounded up
    // to whole vectors and then to a power of two, so a wider block leaves fewer lines in the
    // window.
    const unsigned vectors = (saturate<std::uint16_t>(width + 2) + kVectorPixels - 1) / kVectorPixels;
    const auto lines = static_cast<float>(kWindowPixels / std::bit_ceil(vectors * kVectorPixels));
    const Point top = spanOf(block.topLeft, block.topRight);
    const Point bottom = spanOf(block.bottomLeft, block.bottomRight);
    // Two of the lines are held back. With 32 lines and a top edge 60 pixels wide, asin((32 - 2) /
    // 60) allows 30 degrees; an edge of 20 pixels gives asin(20 / 20), so no slope is too steep.
    const float steepest = std::asin(std::min(1.0f, (std::min(lines, top.x + 2) - 2) / top.x));
    return std::atan(top.y / top.x) > steepest || std::atan(bottom.y / bottom.x) > steepest;
}

int countViolations(const qv_dvs2_setup& setup, const PerAxis& limits, float scale, const Printer& print)
{
    int firmware = 0;
    int hardware = 0;
    Point span;
    // Three bits choose the signs of rotation, pan and tilt: 5 makes rotation and tilt negative
    // and leaves pan positive. Zoom is tried at its positive limit only.
    for (int signs = 0; signs < 8; ++signs) {
        const auto extreme = [&](Axis axis, int bit) { return signs & bit ? -limits[axis] : limits[axis]; };
        // The shifts are passed as 0, since they move the whole block without changing its spans
        // or slopes.
        const auto block = cornerBlock(
            setup, {0, 0, limits[kZoom], extreme(kRotation, 1), extreme(kPan, 2), extreme(kTilt, 4)}, scale);
        const Point falling = spanOf(block.topLeft, block.bottomRight);
        const Point rising = spanOf(block.bottomLeft, block.topRight);
        span.x = std::max({span.x, falling.x, rising.x, spanOf(block.topLeft, block.topRight).x,
                           spanOf(block.bottomLeft, block.bottomRight).x});
        span.y = std::max({span.y, falling.y, rising.y, spanOf(block.topLeft, block.bottomLeft).y,
                           spanOf(block.topRight, block.bottomRight).y});
        firmware += span.x > kWidestSourceBlock || span.y > kTallestSourceBlock;
        hardware += isTooSteep(block, span.x);
    }
    if (hardware > 0)
        print("qv_dvs:violated GDC HW Constraint\n");
    if (firmware > 0)
        print("qv_dvs:violated GDC FW Constraint\n");
    return hardware + firmware;
}

Outcome findLimits(const qv_dvs2_setup& setup, const AxisWeights& weights, float zoom, const Printer& print)
{
    const qv_dvs2_size_bq envelope = setup.envelope_bq;
    // Checked first, as a smaller envelope would make the room negative. Exactly 2 quads pass and
    // give limits of 0.
    if (envelope.width_bq < kGuardQuads || envelope.height_bq < kGuardQuads) {
        print("qv_dvs:Get_DvisDisplaceLimit: violated envelope. [%d, %d]\n", envelope.width_bq, envelope.height_bq);
        return {kImpossible};
    }
    const qv_dvs2_size_bq view = viewOf(setup);
    // Whole-number division: a reduction of 1.9 counts as 1. For blocks of 64 by 64 `allowed` is
    // max(127 / 64, 95 / 64) = 1, so a reduction to half is refused. The output and block sizes
    // must not be 0.
    const int reduction =
        std::max(view.width_bq / setup.output_bq.width_bq, view.height_bq / setup.output_bq.height_bq);
    const int allowed = std::max(kWidestSourceBlock / setup.oxdim_y, kTallestSourceBlock / setup.oydim_y);
    if (reduction > allowed) {
        print("qv_dvs:Get_DvisDisplaceLimit: violated scaling ratio. [%f vs %f]\n", static_cast<double>(reduction),
              static_cast<double>(allowed));
        return {kImpossible};
    }

    const float scale = halfDiagonal(setup.source_bq) * (baseFieldOfView(setup) / zoom);
    const PerAxis limits = shareEnvelope(setup, weights, scale);
    // A scale of 0 gives limits that are not finite. NaN fails the comparisons in
    // countViolations() and would pass there as no violation.
    if (!std::ranges::all_of(limits, [](float limit) { return std::isfinite(limit); }))
        return {kImpossible};
    const int violations = countViolations(setup, limits, scale, print);
    if (violations == 0)
        return {0, limits, true};
    // The other axes are initialised to 0. countViolations() does not look at the shifts, so the
    // second try depends on the setup and scale alone; `errors` keeps the first count to show that
    // axes were dropped.
    const PerAxis shifts{limits[kShiftX], limits[kShiftY]};
    return {violations, shifts, countViolations(setup, shifts, scale, Printer(nullptr)) == 0};
}

} // namespace

float baseFieldOfView(const qv_dvs2_setup& setup)
{
    const qv_dvs2_size_bq view = viewOf(setup);
    const float across = static_cast<float>(view.width_bq) / setup.source_bq.width_bq;
    const float down = static_cast<float>(view.height_bq) / setup.source_bq.height_bq;
    // Compared in Q13, so ratios that round to the same value count as equal and `down` is
    // returned. A view of 900 by 400 in a source of 1000 by 500 gives 0.9 over 0.8.
    return toQ13(across) > toQ13(down) ? across : down;
}

std::optional<DisplacementLimits> displacementLimits(const qv_dvs2_setup& setup, const AxisWeights& weights, float zoom,
                                                     const Printer& print)
{
    printArguments(setup, weights, zoom, print);
    const auto [errors, limits, canFollow] = findLimits(setup, weights, zoom, print);
    print("qv_dvs:  results ----\n");
    print("qv_dvs:    err = %d\n", errors);
    print("qv_dvs:    DvisDisplaceLimit = {%f, %f, %f, %f, %f, %f};\n", limits[kShiftX], limits[kShiftY], limits[kZoom],
          limits[kRotation], limits[kPan], limits[kTilt]);
    return canFollow ? std::optional(DisplacementLimits{limits, errors != 0}) : std::nullopt;
}

} // namespace qv::dvs
