/*
 * Numeric helpers for colour and tables. Colour temperature comes either from a search between
 * tabulated isotherms or from a cubic approximation; other functions turn colour ratios into
 * gains, interpolate in tables, invert a 3x3 matrix and select by rank. interpolateTable() builds
 * on locateInTable(), and both expect ascending x values. Extreme input mostly ends in a saturated
 * or bounded result instead of an error.
 */
#include "common/maths.h"

#include "common/numeric.h"

#include <algorithm>
#include <cmath>

namespace qv {
namespace {

/// A line of constant colour temperature in the CIE 1960 diagram, through the black body's (u, v).
struct Isotherm {
    // A million divided by the temperature in kelvin; the table ascends in it, so it runs from hot
    // to cold.
    float mired;
    float u;
    float v;
    float slope;

    /// Positive on the side of the lower temperatures.
    float distance(float pointU, float pointV) const
    {
        // The root turns the offset along v into the perpendicular distance, so that distances
        // from isotherms of different slope can be compared.
        return ((pointV - v) - (pointU - u) * slope) / std::sqrt(1 + slope * slope);
    }
};

/// A. R. Robertson, "Computation of correlated color temperature and distribution temperature", 1968.
constexpr std::array<Isotherm, 31> kIsotherms{{
    {0, 0.18006f, 0.26352f, -0.24341f},   {10, 0.18066f, 0.26589f, -0.25479f},  {20, 0.18133f, 0.26846f, -0.26876f},
    {30, 0.18208f, 0.27119f, -0.28539f},  {40, 0.18293f, 0.27407f, -0.30470f},  {50, 0.18388f, 0.27709f, -0.32675f},
    {60, 0.18494f, 0.28021f, -0.35156f},  {70, 0.18611f, 0.28342f, -0.37915f},  {80, 0.18740f, 0.28668f, -0.40955f},
    {90, 0.18880f, 0.28997f, -0.44278f},  {100, 0.19032f, 0.29326f, -0.47888f}, {125, 0.19462f, 0.30141f, -0.58204f},
    {150, 0.19962f, 0.30921f, -0.70471f}, {175, 0.20525f, 0.31647f, -0.84901f}, {200, 0.21142f, 0.32312f, -1.0182f},
    {225, 0.21807f, 0.32909f, -1.2168f},  {250, 0.22511f, 0.33439f, -1.4512f},  {275, 0.23247f, 0.33904f, -1.7298f},
    {300, 0.24010f, 0.34308f, -2.0637f},  {325, 0.24792f, 0.34655f, -2.4681f},  {350, 0.25591f, 0.34951f, -2.9641f},
    {375, 0.26400f, 0.35200f, -3.5814f},  {400, 0.27218f, 0.35407f, -4.3633f},  {425, 0.28039f, 0.35577f, -5.3762f},
    {450, 0.28863f, 0.35714f, -6.7262f},  {475, 0.29685f, 0.35823f, -8.5955f},  {500, 0.30505f, 0.35907f, -11.324f},
    {525, 0.31320f, 0.35968f, -15.628f},  {550, 0.32129f, 0.36011f, -23.325f},  {575, 0.32931f, 0.36038f, -40.770f},
    {600, 0.33724f, 0.36051f, -116.45f},
}};

// The answer for a point on the far side of the first isotherm, where there is no pair to
// interpolate between.
constexpr std::uint32_t kBeyondHottestIsotherm = 100000;

/// Saturated: on the isotherm of infinite temperature the mired is 0, and an infinite quotient has no integer.
std::uint32_t kelvinFromMired(float mired)
{
    return saturate<std::uint32_t>(1e6f / mired + 0.5f);
}

} // namespace

std::uint32_t cctFromXy(float x, float y)
{
    // Converts CIE 1931 (x, y) to CIE 1960 (u, v), with numerators and denominator halved from the
    // usual form.
    const float denominator = -x + 6 * y + 1.5f;
    const float u = 2 * x / denominator;
    const float v = 3 * y / denominator;

    float previous = kIsotherms.front().distance(u, v);
    if (previous < 0)
        return kBeyondHottestIsotherm;
    for (std::size_t i = 1; i < kIsotherms.size(); ++i) {
        const float distance = kIsotherms[i].distance(u, v);
        // The point lies between two isotherms where the sign changes. Distances of 0.003 at 200
        // mired and -0.001 at 225 give 200 + 0.75 * 25 = 218.75 mired, or 4571 K. The strict test
        // on one side keeps the divisor above zero.
        if (distance < 0 && previous >= 0) {
            const float hotter = kIsotherms[i - 1].mired;
            return kelvinFromMired(hotter + previous / (previous - distance) * (kIsotherms[i].mired - hotter));
        }
        previous = distance;
    }
    // No change of sign: the point is colder than the last isotherm, and the result stays at 600
    // mired, or 1667 K. NaN coordinates fail each comparison and end here too.
    return kelvinFromMired(kIsotherms.back().mired);
}

std::uint32_t cctFromXyMcCamy(float x, float y)
{
    // The cubic is evaluated in double precision, from the epicentre as published.
    constexpr double kEpicentreX = 0.3320;
    constexpr double kEpicentreY = 0.1858;
    // A float can only equal the epicentre's nearest float.
    const bool atEpicentre = y == static_cast<float>(kEpicentreY);
    // At the epicentre's height a fixed large n stands in for the quotient, whose sign and size
    // would otherwise hang on x and on float rounding.
    const double n = atEpicentre ? 1e6 : (double{x} - kEpicentreX) / (double{y} - kEpicentreY);
    // The odd coefficients are negative because n is taken with y minus the epicentre, not the
    // reverse. For (0.3127, 0.3290) n is about -0.135 and the result about 6505 K.
    return saturate<std::uint32_t>(((-449 * n + 3525) * n - 6823.3) * n + 5520.33);
}

std::array<float, 3> wbGainsFromRatios(float redOverGreen, float blueOverGreen)
{
    const float red = 1 / redOverGreen;
    const float blue = 1 / blueOverGreen;
    // Dividing by the smallest makes that gain exactly 1 and no gain less. Ratios of 2 and 0.5
    // give 0.5, 1 and 2, hence gains of 1, 2 and 4. Both ratios must be above zero.
    const float smallest = std::min({red, 1.0f, blue});
    return {red / smallest, 1 / smallest, blue / smallest};
}

TablePosition locateInTable(std::span<const std::int32_t> xs, std::int32_t x)
{
    if (xs.size() <= 1 || x <= xs.front())
        return {};
    const auto last = static_cast<std::uint32_t>(xs.size() - 1);
    if (x >= xs.back())
        return {last, last, 0, 1};

    // xs[upper - 1] < x <= xs[upper], so the step is never empty, even in a table that is out of order.
    std::uint32_t upper = 1;
    // Needs no bounds check, since x is known to be below the last entry.
    while (x > xs[upper])
        ++upper;
    const std::int64_t below = std::int64_t{x} - xs[upper - 1];
    const std::int64_t above = std::int64_t{xs[upper]} - x;
    const auto step = static_cast<float>(below + above);
    // Each weight is the distance to the opposite end: 250 in {100, 200, 400} gives indices 1 and
    // 2 with weights 0.75 and 0.25.
    return {upper - 1, upper, static_cast<float>(above) / step, static_cast<float>(below) / step};
}

std::int32_t interpolateTable(std::span<const std::int32_t> xs, std::span<const std::int32_t> ys, std::int32_t x)
{
    // Cut to the shorter table, so that an index found in xs is valid in ys.
    xs = xs.first(std::min(xs.size(), ys.size()));
    if (xs.empty())
        return 0;
    const TablePosition at = locateInTable(xs, x);
    if (at.lower == at.upper)
        return ys[at.lower];
    // Weighs again in integers, as the float weights could not carry large values exactly. With ys
    // {10, 20, 40} and x = 250 this is (150 * 20 + 50 * 40) / 200 = 25; fractions are cut toward
    // zero.
    const std::int64_t below = std::int64_t{x} - xs[at.lower];
    const std::int64_t above = std::int64_t{xs[at.upper]} - x;
    return static_cast<std::int32_t>((above * ys[at.lower] + below * ys[at.upper]) / (below + above));
}

Matrix3 invertMatrix3(const Matrix3& matrix)
{
    constexpr float kSmallestDeterminant = 1e-6f;
    const Matrix3& m = matrix;
    float determinant = m[0] * m[4] * m[8] - m[0] * m[5] * m[7] + m[1] * m[5] * m[6] - m[1] * m[3] * m[8] -
                        m[2] * m[4] * m[6] + m[2] * m[3] * m[7];
    // Keeps the sign and holds the divisor away from zero. A singular matrix thus gets a bounded
    // scale of a million, though the result is no true inverse.
    if (std::abs(determinant) < kSmallestDeterminant)
        determinant = determinant < 0 ? -kSmallestDeterminant : kSmallestDeterminant;

    // The transposed cofactors, row by row; dividing them by the determinant gives the inverse.
    Matrix3 inverse{m[4] * m[8] - m[5] * m[7], m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
                    m[5] * m[6] - m[3] * m[8], m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
                    m[3] * m[7] - m[4] * m[6], m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3]};
    const float scale = 1 / determinant;
    for (float& element : inverse)
        element *= scale;
    return inverse;
}

std::int32_t selectKth(std::span<const std::int32_t> values, std::span<std::int32_t> work, std::size_t rank)
{
    // `work` must hold at least as many items as `values`, and `rank`, counted from 0, must be
    // below their number. Only the copy is reordered: {7, 3, 5} with rank 1 gives 5.
    const auto end = std::ranges::copy(values, work.begin()).out;
    std::nth_element(work.begin(), work.begin() + static_cast<std::ptrdiff_t>(rank), end);
    return work[rank];
}

} // namespace qv
