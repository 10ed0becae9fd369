/*
 * Replaces the shading grids by golden tables multiplied with the module's own gains from NVM.
 * correctShading() checks every input before it writes, then pairs each golden table with the NVM
 * light it names. For each of the four channels, applyGains() builds a surface over the coarse NVM
 * grid and samples it at every node of the finer plane. The surface is either a quartic fit or a
 * bicubic interpolation; both offer the same constructor and at(), which is all that the template
 * asks of them.
 */
#include "tuning/shading_correction.h"

#include "common/numeric.h"
#include "tuning/nvm_grid.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace qv::tuning {
namespace {

// Keeps the divisor in applyGains() at 65536 or less.
constexpr std::uint8_t kMaxBitDepth = 16;

/// The least-squares polynomial of degree four in x and y through a grid of at least 5 x 5 nodes.
class QuarticSurface {
public:
    explicit QuarticSurface(const NvmGrid& grid)
        : centreX_(static_cast<float>(grid.width() - 1) / 2), centreY_(static_cast<float>(grid.height() - 1) / 2)
    {
        // Accumulates the normal equations in one pass: this matrix sums the products of the
        // terms, while coefficients_ first serves as the right-hand side and becomes the solution
        // in solve().
        std::array<Terms, kTerms> normal{};
        for (std::size_t row = 0; row < grid.height(); ++row) {
            for (std::size_t column = 0; column < grid.width(); ++column) {
                const Terms terms = termsAt(static_cast<float>(column), static_cast<float>(row));
                const float value = grid.at(column, row);
                for (std::size_t i = 0; i < kTerms; ++i) {
                    coefficients_[i] += terms[i] * value;
                    for (std::size_t j = 0; j < kTerms; ++j)
                        normal[i][j] += terms[i] * terms[j];
                }
            }
        }
        solve(normal, coefficients_);
    }

    float at(float x, float y) const
    {
        const Terms terms = termsAt(x, y);
        return std::inner_product(terms.begin(), terms.end(), coefficients_.begin(), 0.0f);
    }

private:
    static constexpr std::size_t kDegree = 4;
    // 5 * 6 / 2 = 15 terms: every product of powers whose degrees add up to four or less.
    static constexpr std::size_t kTerms = (kDegree + 1) * (kDegree + 2) / 2;
    using Terms = std::array<float, kTerms>;

    /// On coordinates of -1..1. In node numbers, single precision would cost a large grid its accuracy.
    Terms termsAt(float x, float y) const
    {
        Terms terms{};
        std::size_t next = 0;
        float powerOfY = 1;
        // Dividing by the centre and subtracting 1 maps nodes to -1..1: with 9 columns the centre
        // is 4, so column 0 gives -1, 4 gives 0 and 8 gives 1. The order is 1, x, x², x³, x⁴, then
        // y, yx and so on. The fit and at() both rely on it, so it must be the same for both.
        for (std::size_t degreeY = 0; degreeY <= kDegree; ++degreeY, powerOfY *= y / centreY_ - 1) {
            float term = powerOfY;
            for (std::size_t degree = degreeY; degree <= kDegree; ++degree, term *= x / centreX_ - 1)
                terms[next++] = term;
        }
        return terms;
    }

    /// Gaussian elimination. A normal matrix is positive definite, and so needs no pivoting.
    static void solve(std::array<Terms, kTerms>& matrix, Terms& vector)
    {
        for (std::size_t pivot = 0; pivot < kTerms; ++pivot) {
            for (std::size_t row = pivot + 1; row < kTerms; ++row) {
                // Held in a local because the first step of the column loop clears
                // matrix[row][pivot].
                const float factor = matrix[row][pivot] / matrix[pivot][pivot];
                for (std::size_t column = pivot; column < kTerms; ++column)
                    matrix[row][column] -= factor * matrix[pivot][column];
                vector[row] -= factor * vector[pivot];
            }
        }
        // Back substitution from the last row up. Entries of `vector` below `row` are already
        // solutions. The decrement inside the condition lets the unsigned index reach 0 and still
        // stop.
        for (std::size_t row = kTerms; row-- > 0;) {
            for (std::size_t column = row + 1; column < kTerms; ++column)
                vector[row] -= matrix[row][column] * vector[column];
            vector[row] /= matrix[row][row];
        }
    }

    float centreX_;
    float centreY_;
    Terms coefficients_{};
};

/// Catmull-Rom interpolation over a grid that is continued linearly past its edges.
class BicubicSurface {
public:
    explicit BicubicSurface(const NvmGrid& grid) : grid_(grid) {}

    float at(float x, float y) const
    {
        // Interpolates along x in up to four rows, then along y through those results.
        const float value = interpolate(y, grid_.height(), [&](std::size_t row) {
            return interpolate(x, grid_.width(), [&](std::size_t column) -> float { return grid_.at(column, row); });
        });
        // The cubic can overshoot its nodes. At 8 bits the lower limit still leaves a gain of 1 -
        // 255/256, just above zero.
        return std::clamp(value, -255.0f, 65535.0f);
    }

private:
    template <typename Node>
    static float interpolate(float position, std::size_t count, Node node)
    {
        // The last node belongs to the cell before it: with 5 nodes, position 4 gives cell 3 and t
        // = 1, which yields node 4 exactly. Without the limit, `to` would be read past the grid.
        const std::size_t cell = std::min(static_cast<std::size_t>(position), count - 2);
        const float t = position - static_cast<float>(cell);
        const float from = node(cell);
        const float to = node(cell + 1);
        // Past an edge the missing neighbour continues the line: 10 followed by 14 gives 6 before
        // them. On an axis of two nodes both neighbours are made this way, and the curve becomes a
        // straight line.
        const float before = cell > 0 ? node(cell - 1) : 2 * from - to;
        const float after = cell + 2 < count ? node(cell + 2) : 2 * to - from;
        const float cubic = 3 * (from - to) + after - before;
        const float quadratic = 2 * before - 5 * from + 4 * to - after;
        return from + 0.5f * t * (to - before + t * (quadratic + t * cubic));
    }

    NvmGrid grid_;
};

/// Multiplies one plane, of the size that `shading` declares, by the gains of an NVM grid. Their corners coincide.
template <typename Surface>
void applyGains(std::span<std::uint16_t> plane, const Shading& shading, const NvmGrid& grid, std::uint8_t bitDepth)
{
    const Surface surface(grid);
    const float unit = std::ldexp(1.0f, bitDepth);
    for (std::size_t row = 0; row < shading.height; ++row) {
        // Multiplying before dividing puts the last row exactly on the last node. With 5 nodes
        // over 9 rows, row 1 falls at 0.5 and row 8 at 4. The divisor is not zero, as
        // tuningAllowsCorrection() demands at least 2 x 2.
        const float y = static_cast<float>(row * (grid.height() - 1)) / static_cast<float>(shading.height - 1);
        for (std::size_t column = 0; column < shading.width; ++column) {
            const float x = static_cast<float>(column * (grid.width() - 1)) / static_cast<float>(shading.width - 1);
            std::uint16_t& value = plane[row * shading.width + column];
            // An NVM value is the gain above 1 in units of 2^bitDepth: 64 at 8 bits means 1.25,
            // which turns a golden 1024 into 1280.
            value = saturate<std::uint16_t>(static_cast<float>(value) * (1 + surface.at(x, y) / unit));
        }
    }
}

bool tuningAllowsCorrection(const Characterisation& cmc)
{
    // correctShading() dereferences all four without looking again.
    if (!cmc.shading || !cmc.goldenShading || !cmc.sensor || !cmc.nvmOrder)
        return false;
    const Shading& shading = *cmc.shading;
    // The sizes must agree because whole golden grids are copied over the existing ones and then
    // indexed by the dimensions of `shading`.
    return shading.mode == ShadingMode::CorrectedFromNvm && shading.width >= 2 && shading.height >= 2 &&
           shading.width == cmc.goldenShading->width && shading.height == cmc.goldenShading->height &&
           isKnown(cmc.sensor->order) && isKnown(*cmc.nvmOrder);
}

bool hasUsableGrids(const qv_nvm_content& nvm)
{
    // Looks at all lights before any grid is written, so that one excessive bit depth leaves
    // everything unchanged.
    return nvm.shading && std::ranges::all_of(std::span(nvm.shading, nvm.light_count), [](const qv_nvm_shading& light) {
               return light.bit_depth <= kMaxBitDepth;
           });
}

} // namespace

ShadingMethod correctShading(Characterisation& cmc, const qv_nvm_content& nvm, ShadingMethod method)
{
    if (method == ShadingMethod::None || !tuningAllowsCorrection(cmc) || !hasUsableGrids(nvm))
        return ShadingMethod::None;
    Shading& shading = *cmc.shading;
    // Interpolation onto fewer nodes would step over some of the measured ones.
    if (method == ShadingMethod::Bicubic && (shading.width < nvm.grid_width || shading.height < nvm.grid_height))
        return ShadingMethod::None;

    const auto apply = method == ShadingMethod::Bicubic ? applyGains<BicubicSurface> : applyGains<QuarticSurface>;
    const std::size_t nodes = std::size_t{shading.width} * shading.height;
    const std::vector<GoldenShading::Table>& tables = cmc.goldenShading->tables;
    for (std::size_t i = 0; i < std::min(tables.size(), shading.grids.size()); ++i) {
        // NVM lights count from 1. The first table that names none, or one beyond the count, ends
        // the loop, and the grids from there on stay as they were.
        if (tables[i].nvmLight == 0 || tables[i].nvmLight > nvm.light_count)
            break;
        const qv_nvm_shading& light = nvm.shading[tables[i].nvmLight - 1];
        // Starting from the golden grid, not from the current one, keeps a repeated call from
        // multiplying the gains twice.
        shading.grids[i] = tables[i].grid;
        for (std::size_t channel = 0; channel < 4; ++channel) {
            // The golden planes follow the sensor's colour order and the NVM may use another, so
            // the channel is translated before its grid is picked.
            const NvmGrid grid(nvm, light, bayerReorder(channel, cmc.sensor->order, *cmc.nvmOrder));
            // The four planes lie one after another: with 100 nodes, channel 2 covers gains 200 to
            // 299.
            apply(std::span(shading.grids[i].gains).subspan(channel * nodes, nodes), shading, grid, light.bit_depth);
        }
    }
    return method;
}

} // namespace qv::tuning
