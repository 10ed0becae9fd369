// The inverse of a small matrix. Sizes 3 to 6 are inverted on the stack, in closed form; the others by elimination.
#include "kpl/small_matrix.h"

#include "kpl/strided.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <utility>

namespace qv {
namespace {

using namespace kpl;

constexpr int kSmallestClosedForm = 3;
constexpr int kLargestClosedForm = 6;
constexpr int kSchurComplementSize = 4;

/// Pivots and determinants under this count as zero.
float singularityThreshold(int size)
{
    const auto side = static_cast<float>(size);
    return 2 * side * side * side * std::numeric_limits<float>::min();
}

/// 1 / value by exact division, as every path but the closed-form kernels of contiguous rows takes it.
float exactReciprocal(float value)
{
    return 1 / value;
}

/// Entries of the reciprocal estimate per octave: 1 / mantissa at the middle of its step, to 12 bits.
constexpr int kEstimateSteps = 2048;
constexpr int kEstimateBits = 12;

constexpr std::array<float, kEstimateSteps> kReciprocalEstimates = [] {
    std::array<float, kEstimateSteps> estimates{};
    constexpr double kUnit = 1 << kEstimateBits;
    for (int step = 0; step < kEstimateSteps; ++step) {
        const double middle = 1 + (step + 0.5) / kEstimateSteps;
        estimates[static_cast<std::size_t>(step)] = static_cast<float>(static_cast<int>(kUnit / middle + 0.5) / kUnit);
    }
    return estimates;
}();

/// 1 / value within 1.5 x 2^-12 of its size, from a table, over the whole range: the processor's own estimate gives
/// 0 where the reciprocal is subnormal, and would turn a matrix with a determinant above 2^126 into zeros.
float estimatedReciprocal(float value)
{
    if (std::isnan(value))
        return value;
    if (std::isinf(value) || value == 0)
        return std::copysign(value == 0 ? std::numeric_limits<float>::infinity() : 0.0F, value);
    int exponent = 0;
    const float fraction = std::frexp(std::fabs(value), &exponent); // in [0.5, 1)
    const auto step = static_cast<std::size_t>((2 * fraction - 1) * kEstimateSteps);
    return std::copysign(std::ldexp(kReciprocalEstimates[step], 1 - exponent), value);
}

/// The closed-form kernels of contiguous rows never divide: an estimate refined by one Newton step is within
/// 4 x 2^-24 of 1 / value, relatively, wherever 1 / value is a normal float (the estimate of 1 is 4095/4096, so the
/// identity inverts to 1 - 2^-24).
float refinedReciprocal(float value)
{
    const float estimate = estimatedReciprocal(value);
    return 2 * estimate - (value * estimate) * estimate;
}

using Reciprocal = float (*)(float);

float cofactorSign(int row, int column)
{
    return (row + column) % 2 == 0 ? 1.0F : -1.0F;
}

template <typename From, typename To>
void copyMinor(const From& from, int size, int withoutRow, int withoutColumn, To& to)
{
    for (int row = 0; row < size - 1; ++row) {
        for (int column = 0; column < size - 1; ++column)
            to[row][column] = from[row + (row >= withoutRow)][column + (column >= withoutColumn)];
    }
}

/// Only its leading rows and columns are in use.
using Square = std::array<std::array<float, kLargestClosedForm>, kLargestClosedForm>;

float determinantOf(const Square& matrix, int size);

float cofactorOf(const Square& matrix, int size, int row, int column)
{
    Square minor{};
    copyMinor(matrix, size, row, column, minor);
    return cofactorSign(row, column) * determinantOf(minor, size - 1);
}

float determinantOf(const Square& matrix, int size)
{
    if (size == 2)
        return matrix[0][0] * matrix[1][1] - matrix[0][1] * matrix[1][0];
    float sum = 0;
    for (int column = 0; column < size; ++column)
        sum += matrix[0][column] * cofactorOf(matrix, size, 0, column);
    return sum;
}

std::optional<Square> kplSmallMatInverseAdjugate(const Square& matrix, int size, float threshold,
                                                 Reciprocal reciprocalOf)
{
    const float determinant = determinantOf(matrix, size);
    if (std::fabs(determinant) < threshold)
        return std::nullopt;
    const float reciprocal = reciprocalOf(determinant);
    Square inverse{};
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column)
            inverse[column][row] = cofactorOf(matrix, size, row, column) * reciprocal;
    }
    return inverse;
}

/// The column of the largest element of row 0. Of equal ones the last wins, except where `lastOnlyAlone` says that the
/// last column wins only when it alone holds the largest.
int pivotColumn(const Square& matrix, int size, bool lastOnlyAlone)
{
    const auto magnitude = [&matrix](int column) { return std::fabs(matrix[0][column]); };
    const int last = size - 1;
    int pivot = 0;
    for (int column = 1; column < (lastOnlyAlone ? last : size); ++column)
        pivot = magnitude(column) >= magnitude(pivot) ? column : pivot;
    return lastOnlyAlone && magnitude(last) > magnitude(pivot) ? last : pivot;
}

/// Eliminates the first row and column, with the largest element of that row as the pivot, until the adjugate can
/// take over. `lastOnlyAlone` is for this first step only.
std::optional<Square> kplSmallMatInverseBlock(Square matrix, int size, float threshold, bool lastOnlyAlone)
{
    if (size <= kSchurComplementSize)
        return kplSmallMatInverseAdjugate(matrix, size, threshold, refinedReciprocal);

    const int pivot = pivotColumn(matrix, size, lastOnlyAlone);
    if (std::fabs(matrix[0][pivot]) < threshold)
        return std::nullopt;
    for (auto& row : matrix)
        std::swap(row[0], row[pivot]);

    const float reciprocal = refinedReciprocal(matrix[0][0]);
    Square complement{};
    for (int row = 1; row < size; ++row) {
        matrix[row][0] *= reciprocal;
        for (int column = 1; column < size; ++column)
            complement[row - 1][column - 1] = matrix[row][column] - matrix[row][0] * matrix[0][column];
    }
    const std::optional<Square> block = kplSmallMatInverseBlock(complement, size - 1, threshold, false);
    if (!block)
        return std::nullopt;

    Square inverse{};
    inverse[0][0] = reciprocal;
    for (int row = 1; row < size; ++row) {
        for (int column = 1; column < size; ++column) {
            inverse[row][column] = (*block)[row - 1][column - 1];
            inverse[row][0] -= inverse[row][column] * matrix[column][0];
        }
        for (int column = 0; column < size; ++column)
            inverse[0][column] -= reciprocal * matrix[0][row] * inverse[row][column];
    }
    std::swap(inverse[0], inverse[pivot]);
    return inverse;
}

/// False, writing nothing, for no inverse.
bool write(const std::optional<Square>& inverse, Matrix destination, int size)
{
    if (!inverse)
        return false;
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column)
            destination[row][column] = (*inverse)[row][column];
    }
    return true;
}

bool invertInClosedForm(SourceMatrix source, Matrix destination, int size, float threshold)
{
    Square matrix{};
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column)
            matrix[row][column] = source[row][column];
    }
    const bool contiguous = source.elementStride == kFloatBytes && destination.elementStride == kFloatBytes;
    if (!contiguous)
        return write(kplSmallMatInverseAdjugate(matrix, size, threshold, exactReciprocal), destination, size);

    // The rows that the block kernel eliminates serve as its work space, and keep their copy if it gives up. Of
    // equal pivots, only the kernel of size 5 prefers an earlier column to its last.
    for (int row = 0; row + kSchurComplementSize < size; ++row) {
        for (int column = 0; column < size; ++column)
            destination[row][column] = matrix[row][column];
    }
    return write(kplSmallMatInverseBlock(matrix, size, threshold, size == kSchurComplementSize + 1), destination, size);
}

struct Elimination {
    float pivotProduct = 1; ///< of all but the last diagonal element, negated for each exchange of rows
    bool brokeOff = false;  ///< at a pivot under the threshold, which then stands in for the product
};

/// Gaussian elimination with row pivoting, in place.
Elimination eliminate(Matrix matrix, int size, float threshold)
{
    float product = 1;
    float sign = 1;
    for (int step = 0; step < size - 1; ++step) {
        int best = step;
        for (int row = step + 1; row < size; ++row)
            best = std::fabs(matrix[row][step]) > std::fabs(matrix[best][step]) ? row : best;
        for (int column = step; column < size; ++column)
            std::swap(matrix[step][column], matrix[best][column]);
        sign = best == step ? sign : -sign;

        const float pivot = matrix[step][step];
        if (std::fabs(pivot) < threshold)
            return {sign * threshold, true};
        for (int row = step + 1; row < size; ++row) {
            const float factor = matrix[row][step] * (1 / pivot);
            for (int column = step + 1; column < size; ++column)
                matrix[row][column] -= factor * matrix[step][column];
        }
        product *= pivot;
    }
    return {sign * product};
}

bool kplSmallMatInverseByMinors(SourceMatrix source, Matrix work, Matrix destination, int size, float threshold)
{
    copyMatrix(source, work, size, size);
    const Elimination whole = eliminate(work, size, threshold);
    const float determinant = work[size - 1][size - 1] * whole.pivotProduct;
    if (whole.brokeOff || std::fabs(determinant) <= threshold)
        return false;

    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            copyMinor(source, size, row, column, work);
            const float product = eliminate(work, size - 1, threshold).pivotProduct;
            const float last = work[size - 2][size - 2];
            const float minor = std::fabs(last) > threshold ? last * product : threshold;
            destination[column][row] = minor * (1 / determinant) * cofactorSign(row, column);
        }
    }
    return true;
}

bool invert(SourceMatrix source, float* work, Matrix destination, int size)
{
    const float threshold = singularityThreshold(size);
    if (size >= kSmallestClosedForm && size <= kLargestClosedForm)
        return invertInClosedForm(source, destination, size, threshold);
    if (size > 1)
        return kplSmallMatInverseByMinors(source, {work, size * kFloatBytes, kFloatBytes}, destination, size,
                                          threshold);
    const bool regular = std::fabs(source[0][0]) > threshold;
    if (regular)
        destination[0][0] = 1 / source[0][0];
    return regular;
}

} // namespace

KplResultCode kplSmallMatInverse(const float* source, int sourceRowStride, int sourceElementStride, float* work,
                                 float* destination, int destinationRowStride, int destinationElementStride, int size)
{
    if (const KplResultCode error =
            checkOperands({source, destination, work}, {size},
                          {sourceRowStride, sourceElementStride, destinationRowStride, destinationElementStride}))
        return error;
    const bool regular = invert({source, sourceRowStride, sourceElementStride}, work,
                                {destination, destinationRowStride, destinationElementStride}, size);
    return regular ? kplStsNoErr : kplStsSingularErr;
}

} // namespace qv
