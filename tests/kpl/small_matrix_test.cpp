/*
 * Runs the kpl small matrix kernels through their C interface: product with a vector, Householder
 * factoring, solving from the factors, and inversion. Matrices sit in row-major buffers that know
 * their own byte strides, so the same checks run with elements packed together and with gaps
 * between them. One test multiplies out a known solution and recovers it; the others pin exact
 * values, status codes, how small a diagonal element inversion still accepts, and what a refused
 * inversion leaves behind.
 */
#include "kpl/small_matrix.h"
#include "sim/support/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace qv {
namespace {

using Floats = std::vector<float>;

/// A matrix with `spacing` floats from one element to the next. The gaps hold NaN, which spoils whatever reads them.
struct Spaced {
    // The default of `values` is computed from the three sizes, so they must stay declared ahead
    // of it. Width counts columns, and a vector is a matrix of width 1.
    int width;
    int height;
    int spacing;
    Floats values = Floats(static_cast<std::size_t>(width) * height * spacing, std::nanf(""));

    float* data() { return values.data(); }
    // Strides are in bytes, while `at` counts floats. With width 3 and spacing 2 a row takes 24
    // bytes and an element 8, so row 1, column 1 lies at byte 32, which is float (1 * 3 + 1) * 2 =
    // 8.
    int rowStride() const { return 4 * width * spacing; }
    int stride() const { return 4 * spacing; }
    float& at(int row, int column = 0) { return values.at((row * width + column) * spacing); }
};

/// Well conditioned: each column has one dominant element, in a row of its own.
Spaced randomMatrix(sim::Random& random, int width, int height, int spacing)
{
    Spaced matrix = {width, height, spacing};
    const int turn = random.integer(0, height - 1);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            // Distinct rows need width <= height: at width 3, height 4 and turn 2 they are 2, 3
            // and 0. A dominant element has a magnitude of at least width + 1, and the width - 1
            // others in its row stay within 1, so the columns cannot become dependent.
            const int dominant = row == (column + turn) % height ? (random.chance(0.5) ? 1 : -1) * (width + 2) : 0;
            matrix.at(row, column) = static_cast<float>(random.uniform(-1, 1) + dominant);
        }
    }
    return matrix;
}

KplResultCode invert(Spaced& matrix, Spaced& inverse)
{
    // The kernel gets width * (width + 1) floats of work space, 12 for size 3. Only the width is
    // passed as the size, so both matrices have to be square.
    Floats work(static_cast<std::size_t>(matrix.width) * (matrix.width + 1));
    return kplSmallMatInverse(matrix.data(), matrix.rowStride(), matrix.stride(), work.data(), inverse.data(),
                              inverse.rowStride(), inverse.stride(), matrix.width);
}

// The right side is the matrix times the planted vector, so even a tall system has an exact
// solution and least squares must give that vector back. A fatal assertion ends this system only;
// the caller's loop goes on.
void expectFindsPlantedSolution(sim::Random& random, int width, int height, int spacing)
{
    SCOPED_TRACE(testing::Message() << width << "x" << height << ", spacing " << spacing);
    Spaced matrix = randomMatrix(random, width, height, spacing);
    Spaced planted = randomMatrix(random, 1, width, spacing);
    Spaced rightSide = {1, height, spacing};
    ASSERT_EQ(kplSmallMatTimesVec(matrix.data(), matrix.rowStride(), matrix.stride(), width, height, planted.data(),
                                  planted.stride(), width, rightSide.data(), rightSide.stride()),
              kplStsNoErr);

    Spaced factors = {width, height, spacing};
    Spaced found = {1, width, spacing};
    Floats work(height);
    ASSERT_EQ(kplSmallMatHouseholderQR(matrix.data(), matrix.rowStride(), matrix.stride(), work.data(), factors.data(),
                                       factors.rowStride(), factors.stride(), width, height),
              kplStsNoErr);
    ASSERT_EQ(kplSmallMatQRSolve(factors.data(), factors.rowStride(), factors.stride(), work.data(), rightSide.data(),
                                 rightSide.stride(), found.data(), found.stride(), width, height),
              kplStsNoErr);
    // A NaN taken from a gap, or left in an element that was never written, fails here too, since
    // no comparison with NaN holds.
    for (int row = 0; row < width; ++row)
        EXPECT_NEAR(found.at(row), planted.at(row), 1e-4);
    if (width != height)
        return;

    Spaced inverse = {width, width, spacing};
    ASSERT_EQ(invert(matrix, inverse), kplStsNoErr);
    for (int row = 0; row < width; ++row) {
        double sum = 0;
        for (int column = 0; column < width; ++column)
            sum += static_cast<double>(inverse.at(row, column)) * rightSide.at(column);
        EXPECT_NEAR(sum, planted.at(row), 1e-4);
    }
}

TEST(KplSmallMatrix, FindsPlantedSolutionsInBothLayouts)
{
    sim::Random random(1);
    for (const int spacing : {1, 2}) {
        for (int width = 1; width <= 9; ++width) {
            // The square shape comes three times for three different draws, and only it reaches
            // the inverse: 90 systems in all, 54 of them inverted.
            for (const int height : {width, width, width, width + 1, 300})
                expectFindsPlantedSolution(random, width, height, spacing);
        }
    }
}

TEST(KplSmallMatrix, PacksItsFactorsAndSolvesByLeastSquares)
{
    Floats work(2);
    Floats factors(4);
    // R lies on and above the diagonal, and below it the reflection vector, scaled to start with
    // 1. For the first column (0, 1) the vector (0 - 1, 1) becomes (1, -1), which leaves the -1;
    // this reflection swaps the rows, so the second column becomes (0, 1).
    ASSERT_EQ(kplSmallMatHouseholderQR(Floats{0, 1, 1, 0}.data(), 8, 4, work.data(), factors.data(), 8, 4, 2, 2), 0);
    EXPECT_EQ(factors, (Floats{1, 0, -1, 1}));

    // The diagonal takes the sign opposite to the 3, so the vector is (3 + 5, 4), scaled to (1,
    // 0.5).
    ASSERT_EQ(kplSmallMatHouseholderQR(Floats{3, 4}.data(), 4, 4, work.data(), factors.data(), 4, 4, 1, 2), 0);
    EXPECT_FLOAT_EQ(factors[0], -5);
    EXPECT_FLOAT_EQ(factors[1], 0.5F);
    float found = 0; // (10, 5) is twice (3, 4), and (4, -3) across it.
    // The reflection takes (10, 5) to (-10, -5), and -10 / -5 = 2. The other -5 is the residual.
    ASSERT_EQ(kplSmallMatQRSolve(factors.data(), 4, 4, work.data(), Floats{10, 5}.data(), 4, &found, 4, 1, 2), 0);
    EXPECT_FLOAT_EQ(found, 2);
}

TEST(KplSmallMatrix, Statuses)
{
    constexpr float kTiny = std::numeric_limits<float>::min();
    const Floats faint(16, 1e-4F);
    const float* in = faint.data();
    float work[16];
    float out[16];
    const auto invertDiagonal = [](const Floats& diagonal, int spacing) {
        const auto size = static_cast<int>(diagonal.size());
        // Explicit values make the gaps and the off-diagonal elements 0 rather than NaN. Three
        // diagonal elements at spacing 2 need 18 floats and land at 0, 8 and 16.
        Spaced matrix = {size, size, spacing, Floats(diagonal.size() * size * spacing)};
        for (int index = 0; index < size; ++index)
            matrix.at(index, index) = diagonal[index];
        Spaced inverse = matrix;
        return invert(matrix, inverse);
    };
    // Rows that break two rules at once pin the order of the checks: a null pointer is reported
    // ahead of a zero size, and a zero size ahead of a mismatch or a zero stride. A mismatch comes
    // ahead of a bad stride in the vector product, but behind it in factoring and solving.
    const std::pair<KplResultCode, KplResultCode> cases[] = {
        {kplSmallMatTimesVec(in, 12, 4, 3, 3, in, 4, 0, nullptr, 4), kplStsNullPtrErr},
        {kplSmallMatTimesVec(in, 12, 4, 3, 0, in, 4, 4, out, 4), kplStsSizeErr},
        {kplSmallMatTimesVec(in, 6, 4, 3, 3, in, 4, 4, out, 4), kplStsSizeMatchMatrixErr},
        {kplSmallMatTimesVec(in, -12, 4, 3, 3, in, 4, 3, out, 4), kplStsStrideMatrixErr},
        {kplSmallMatHouseholderQR(in, 16, 2, work, out, 16, 4, 4, 3), kplStsStrideMatrixErr},
        {kplSmallMatHouseholderQR(in, 16, 4, work, out, 16, 4, 4, 3), kplStsSizeMatchMatrixErr},
        {kplSmallMatHouseholderQR(in, 8, 4, work, out, 8, 4, 2, 5), kplStsDivByZeroErr},
        {kplSmallMatHouseholderQR(Floats{1, 0, 1, 0}.data(), 8, 4, work, out, 8, 4, 2, 2), kplStsNoErr},
        {kplSmallMatQRSolve(in, 16, 4, work, in, 4, out, 0, 4, 3), kplStsStrideMatrixErr},
        {kplSmallMatQRSolve(in, 16, 4, work, in, 4, out, 4, 4, 3), kplStsSizeMatchMatrixErr},
        {kplSmallMatInverse(in, 12, 4, nullptr, out, 12, 4, 0), kplStsNullPtrErr},
        {kplSmallMatInverse(in, 0, 4, work, out, 12, 4, 0), kplStsSizeErr},
        {invertDiagonal({2 * kTiny}, 1), kplStsSingularErr},
        {invertDiagonal({1, 16 * kTiny}, 1), kplStsSingularErr},
        {invertDiagonal({1, 1, 54 * kTiny}, 1), kplStsNoErr},
        {invertDiagonal({1, 1, 53 * kTiny}, 2), kplStsSingularErr},
        {invertDiagonal({1e-15F, 1e-15F, 1, 1}, 1), kplStsNoErr},
        {invertDiagonal(Floats(5, 1e-21F), 1), kplStsSingularErr},
        {invertDiagonal({1, 0, 1, 1, 1, 1}, 1), kplStsSingularErr},
        {invertDiagonal({1, 1, 1, 0, 1, 1, 1}, 1), kplStsSingularErr},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(entry.first, entry.second) << &entry - cases;
}

TEST(KplSmallMatrix, EachKernelHoldsItsThresholdOnBothSides)
{
    // The last diagonal element of an identity at each kernel's threshold in units of the smallest normal float, and
    // the next one below or above it. Size 1 and the minors method need more than their threshold, the closed forms
    // take it; at sizes 5 and 6 the contiguous block kernel meets it in its Schur complement, and in its pivot when it
    // stands first.
    struct Case {
        int size;
        int spacing;
        float refused;
        float accepted;
        bool first = false;
    };
    // The limits follow 2 * size * size * size: 54 at size 3, where 54 is accepted, and 686 at
    // size 7, where 686 is still refused.
    const Case cases[] = {
        {1, 1, 2, 3},     {1, 2, 2, 3},           {2, 1, 16, 17},         {2, 2, 16, 17},
        {3, 1, 53, 54},   {3, 2, 53, 54},         {4, 1, 127, 128},       {4, 2, 127, 128},
        {5, 1, 249, 250}, {5, 2, 249, 250},       {5, 1, 249, 250, true}, {6, 1, 431, 432},
        {6, 2, 431, 432}, {6, 1, 431, 432, true}, {7, 1, 686, 687},       {7, 2, 686, 687},
    };
    for (const Case& entry : cases) {
        for (const float units : {entry.refused, entry.accepted}) {
            SCOPED_TRACE(testing::Message() << "size " << entry.size << ", spacing " << entry.spacing << ", " << units
                                            << (entry.first ? " first" : " last"));
            Spaced matrix = {entry.size, entry.size, entry.spacing, Floats(entry.size * entry.size * entry.spacing)};
            for (int index = 0; index < entry.size; ++index)
                matrix.at(index, index) = 1;
            const int small = entry.first ? 0 : entry.size - 1;
            matrix.at(small, small) = units * std::numeric_limits<float>::min();
            Spaced inverse = matrix;
            EXPECT_EQ(invert(matrix, inverse), units == entry.accepted ? kplStsNoErr : kplStsSingularErr);
        }
    }
}

TEST(KplSmallMatrix, ContiguousClosedFormsRefineAnEstimatedReciprocal)
{
    // The estimate of 1 is 4095/4096, and one Newton step takes it to 1 - 2^-24; the other strides divide exactly.
    for (int size = 3; size <= 6; ++size) {
        for (const int spacing : {1, 2}) {
            SCOPED_TRACE(testing::Message() << "size " << size << ", spacing " << spacing);
            Spaced identity = {size, size, spacing, Floats(size * size * spacing)};
            for (int index = 0; index < size; ++index)
                identity.at(index, index) = 1;
            Spaced inverse = identity;
            ASSERT_EQ(invert(identity, inverse), kplStsNoErr);
            const float diagonal = spacing == 1 ? 1 - 0x1p-24F : 1;
            for (int row = 0; row < size; ++row) {
                for (int column = 0; column < size; ++column)
                    EXPECT_EQ(inverse.at(row, column), row == column ? diagonal : 0) << row << ", " << column;
            }
        }
    }

    // The inverse of diag(d, 1, 1) starts with the reciprocal of d, within 4 units of the last place over the whole
    // range, also where it is subnormal.
    sim::Random random(5);
    // The determinant is d. From exponent -120 on it is at least 64 times the smallest normal
    // float, above the 54 that size 3 needs; at -121 it could be as low as 32 and be refused.
    for (int exponent = -120; exponent <= 127; ++exponent) {
        for (int trial = 0; trial < 40; ++trial) {
            const float value = std::ldexp(static_cast<float>(random.uniform(1, 2)), exponent);
            Spaced matrix = {3, 3, 1, Floats{value, 0, 0, 0, 1, 0, 0, 0, 1}};
            Spaced inverse = {3, 3, 1};
            ASSERT_EQ(invert(matrix, inverse), kplStsNoErr) << value;
            const double exact = 1.0 / value;
            // The added 2^-149 is the smallest subnormal step. Near d = 2^127 the reciprocal is
            // about 2^-127, and 2^-22 of that is a single step, which the extra term doubles.
            EXPECT_NEAR(inverse.at(0, 0), exact, 0x1p-22 * exact + 0x1p-149) << value;
        }
    }
}

TEST(KplSmallMatrix, AMinorUnderTheThresholdCountsAsTheThreshold)
{
    // The 2 x 2 identity goes by minors, and each of its off-diagonal minors is a single 0.
    Spaced identity = {2, 2, 1, Floats{1, 0, 0, 1}};
    Spaced inverse = {2, 2, 1};
    ASSERT_EQ(invert(identity, inverse), kplStsNoErr);
    const float threshold = 16 * std::numeric_limits<float>::min();
    // Each 0 is raised to the threshold, takes the minus sign of its odd position, and is divided
    // by the determinant 1.
    EXPECT_EQ(inverse.values, (Floats{1, -threshold, -threshold, 1}));
}

TEST(KplSmallMatrix, TheBlockKernelGivesUpWithItsWorkRowsCopied)
{
    // Contiguous rows of 5 and 6 go to the block kernel, whose first rows are its work space.
    for (const int size : {5, 6}) {
        SCOPED_TRACE(size);
        Spaced matrix = {size, size, 1, Floats(size * size, 1)};
        // A zero row among equal ones makes the matrix singular. It is row 0 at size 5 and row 1
        // at size 6, the last of the size - 4 rows that get copied; the rows after it must keep
        // their -3.
        std::fill_n(&matrix.at(size - 5), size, 0.0F);
        Spaced inverse = {size, size, 1, Floats(size * size, -3)};
        ASSERT_EQ(invert(matrix, inverse), kplStsSingularErr);
        const auto row = [&](Spaced& of, int index) { return Floats(&of.at(index), &of.at(index) + size); };
        for (int index = 0; index < size - 4; ++index)
            EXPECT_EQ(row(inverse, index), row(matrix, index));
        for (int index = size - 4; index < size; ++index)
            EXPECT_EQ(row(inverse, index), Floats(size, -3));
    }
}

} // namespace
} // namespace qv
