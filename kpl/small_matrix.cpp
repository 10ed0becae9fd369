/*
 * Multiplies a strided matrix by a vector, factors a matrix into Q and R with Householder
 * reflections, and solves least-squares problems from those factors. Each entry point checks its
 * operands before it touches them. The solver reads what the factorisation packed: it rebuilds
 * every reflection from a column below the diagonal, applies them to a copy of the right side in
 * the same order, then substitutes back through R. A solve therefore needs factors from a
 * factorisation that succeeded, with the same width and height. Scratch memory comes from the
 * caller.
 */
#include "kpl/small_matrix.h"

#include "kpl/strided.h"

#include <array>
#include <cmath>
#include <limits>
#include <type_traits>

namespace qv {
namespace {

using namespace kpl;

template <typename Float>
Float* contiguous(Float* first)
{
    return first;
}

// Null when the elements have gaps between them, which tells the callers to stay with the strided
// view.
template <typename Float>
Float* contiguous(StridedVector<Float> vector)
{
    return vector.contiguous();
}

/// Over [begin, end), in four sums that do not wait for each other.
template <typename Left, typename Right>
float dot(Left left, Right right, int begin, int end)
{
    // Elements that lie next to each other are summed in the same order, only without their strides.
    if constexpr (!std::is_pointer_v<Left> || !std::is_pointer_v<Right>) {
        const auto* leftFirst = contiguous(left);
        const auto* rightFirst = contiguous(right);
        // One strided operand is enough to rule out the shortcut. The inner call has two plain
        // pointers, for which this block is compiled out, so it recurses once at most.
        if (leftFirst && rightFirst)
            return dot(leftFirst, rightFirst, begin, end);
    }
    constexpr int kLanes = 4;
    std::array<float, kLanes> sums{};
    int i = begin;
    // With begin 1 and end 7, one pass takes elements 1 to 4, and 5 and 6 go into the first sum
    // below. An empty range gives 0, which the back substitution relies on in its last row.
    for (; end - i >= kLanes; i += kLanes) {
        for (int lane = 0; lane < kLanes; ++lane)
            sums[lane] += left[i + lane] * right[i + lane];
    }
    for (; i < end; ++i)
        sums[0] += left[i] * right[i];
    return (sums[0] + sums[1]) + (sums[2] + sums[3]);
}

/// The Householder reflection in the vector that is 0 above `head`, 1 there, and `tail` from there down.
template <typename Tail>
class Reflection {
public:
    // The scale is -2 / (v·v), where the implied 1 at `head` gives the 1 in the divisor. A tail of
    // just 0.5 gives -2 / 1.25 = -1.6. Nothing of `tail` at or above `head` is read, so a packed
    // column can serve although it holds R there.
    Reflection(Tail tail, int head, int height)
        : tail_(tail), head_(head), height_(height), scale_(-2 / (1 + dot(tail, tail, head + 1, height)))
    {
    }

    // Takes a known scale, so that changing to plain pointers does not repeat the dot product.
    Reflection(Tail tail, int head, int height, float scale) : tail_(tail), head_(head), height_(height), scale_(scale)
    {
    }

    template <typename Vector>
    void applyTo(Vector vector) const
    {
        if constexpr (!std::is_pointer_v<Vector>) {
            if (float* first = contiguous(vector); first && contiguous(tail_)) {
                Reflection<decltype(contiguous(tail_))>(contiguous(tail_), head_, height_, scale_).applyTo(first);
                return;
            }
        }
        // The amount needs the old values of the whole vector, so it is complete before the first
        // write. Elements above `head_` stay as they are.
        const float amount = scale_ * (vector[head_] + dot(tail_, vector, head_ + 1, height_));
        vector[head_] += amount;
        for (int i = head_ + 1; i < height_; ++i)
            vector[i] += tail_[i] * amount;
    }

private:
    Tail tail_;
    int head_;
    int height_;
    float scale_;
};

/// The last column of a square matrix has nothing below its diagonal.
int reflectionCount(int width, int height)
{
    // A 3 x 3 matrix takes 2 reflections, one 2 wide and 5 high also 2, and a 1 x 1 matrix none.
    return std::min(width, height - 1);
}

} // namespace

KplResultCode kplSmallMatTimesVec(const float* matrix, int rowStride, int elementStride, int width, int height,
                                  const float* source, int sourceStride, int length, float* destination,
                                  int destinationStride)
{
    // The strides are left out here and checked separately below, so that a size mismatch is
    // reported ahead of a bad stride.
    if (const KplResultCode error = checkOperands({matrix, source, destination}, {length, width, height}))
        return error;
    if (width != length)
        return kplStsSizeMatchMatrixErr;
    if (const KplResultCode error = checkStrides({rowStride, elementStride, sourceStride, destinationStride}))
        return error;

    const SourceMatrix rows = {matrix, rowStride, elementStride};
    const StridedVector factors(source, sourceStride);
    const StridedVector products(destination, destinationStride);
    for (int row = 0; row < height; ++row) {
        float sum = 0;
        for (int column = 0; column < width; ++column)
            sum += rows[row][column] * factors[column];
        products[row] = sum;
    }
    return kplStsNoErr;
}

KplResultCode kplSmallMatHouseholderQR(const float* source, int sourceRowStride, int sourceElementStride, float* work,
                                       float* factors, int factorRowStride, int factorElementStride, int width,
                                       int height)
{
    if (const KplResultCode error =
            checkOperands({source, factors, work}, {width, height},
                          {sourceRowStride, sourceElementStride, factorRowStride, factorElementStride}))
        return error;
    if (width > height)
        return kplStsSizeMatchMatrixErr;

    const Matrix packed = {factors, factorRowStride, factorElementStride};
    // The factorisation works in place on this copy, and the source is only read.
    copyMatrix({source, sourceRowStride, sourceElementStride}, packed, width, height);
    for (int step = 0; step < reflectionCount(width, height); ++step) {
        const StridedVector column = packed.column(step);
        // Only the diagonal and what lies below it count, since the entries above already belong
        // to R.
        const float squaredNorm = dot(column, column, step, height);
        if (squaredNorm < std::numeric_limits<float>::epsilon())
            return kplStsDivByZeroErr;

        // The norm takes the sign of the diagonal, so that their sum cannot cancel.
        const float norm = std::sqrt(squaredNorm);
        // For a column of 3, 4 the norm is 5 and the scale 1/8, so the tail is 0.5. The reflection
        // then adds -8 to the 3 and -4 to the 4, leaving -5 on the diagonal and 0 below. A
        // diagonal of 0 takes the negative norm.
        const float scale = 1 / (column[step] + (column[step] > 0 ? norm : -norm));
        work[step] = 1;
        for (int i = step + 1; i < height; ++i)
            work[i] = column[i] * scale;

        const Reflection reflection(work, step, height);
        // Starts at the column the vector came from, which puts its R value on the diagonal. The
        // vector must be in `work` by now, because this overwrites its origin.
        for (int later = step; later < width; ++later)
            reflection.applyTo(packed.column(later));
        // The reflection has cleared these places but for rounding, so they can store the tail for
        // the solver.
        for (int i = step + 1; i < height; ++i)
            column[i] = work[i];
    }
    return kplStsNoErr;
}

KplResultCode kplSmallMatQRSolve(const float* factors, int factorRowStride, int factorElementStride, float* work,
                                 const float* rightSide, int rightSideStride, float* solution, int solutionStride,
                                 int width, int height)
{
    if (const KplResultCode error =
            checkOperands({factors, rightSide, solution, work}, {width, height},
                          {factorRowStride, factorElementStride, rightSideStride, solutionStride}))
        return error;
    if (width > height)
        return kplStsSizeMatchMatrixErr;

    const SourceMatrix packed = {factors, factorRowStride, factorElementStride};
    const StridedVector given(rightSide, rightSideStride);
    for (int i = 0; i < height; ++i)
        work[i] = given[i];
    // The factors hold no scales, so each is computed again from its tail. Going from the first
    // step to the last turns the right side into Q transposed times it.
    for (int step = 0; step < reflectionCount(width, height); ++step)
        Reflection(packed.column(step), step, height).applyTo(work);

    const StridedVector unknowns(solution, solutionStride);
    // Runs upwards because each row needs the unknowns after it. With R rows (2, 1) and (0, 4) and
    // `work` 4, 8, the last unknown is 2 and the first (4 - 2) / 2 = 1. Entries of `work` from
    // `width` on are the part that no solution can fit, and are not used.
    for (int row = width - 1; row >= 0; --row)
        unknowns[row] = (work[row] - dot(packed[row], unknowns, row + 1, width)) / packed[row][row];
    return kplStsNoErr;
}

} // namespace qv
