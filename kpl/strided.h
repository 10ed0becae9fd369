// The operands of the small-matrix primitives, and their checks. Private to KPL.
#pragma once

#include "kpl/status.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>

namespace qv::kpl {

// An int, because sizeof is unsigned and would pull the stride arithmetic into unsigned.
constexpr int kFloatBytes = sizeof(float);

// A view that owns nothing: the elements must outlive it.
template <typename Float>
class StridedVector {
public:
    // The division drops a remainder, so the stride must have passed checkStrides: 12 bytes become
    // 3 elements, but 10 would become 2.
    StridedVector(Float* first, int strideBytes) : first_(first), stride_(strideBytes / kFloatBytes) {}

    // A const view still gives write access unless Float itself is const.
    Float& operator[](int index) const { return first_[index * stride_]; }

    /// The first element where the elements lie next to each other, else null.
    Float* contiguous() const { return stride_ == 1 ? first_ : nullptr; }

private:
    Float* first_;
    std::ptrdiff_t stride_;
};

template <typename Float>
struct StridedMatrix {
    Float* first;
    int rowStride;
    int elementStride;

    // Steps to the start of the row with one stride, then walks it with the other. With strides of
    // 16 and 4 bytes, row 2 starts at element 8. A column swaps the two.
    StridedVector<Float> operator[](int row) const { return {&StridedVector(first, rowStride)[row], elementStride}; }
    StridedVector<Float> column(int index) const { return {&StridedVector(first, elementStride)[index], rowStride}; }
};

using SourceMatrix = StridedMatrix<const float>;
using Matrix = StridedMatrix<float>;

inline void copyMatrix(SourceMatrix from, Matrix to, int width, int height)
{
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column)
            to[row][column] = from[row][column];
    }
}

inline KplResultCode checkStrides(std::initializer_list<int> strides)
{
    // An empty list passes, as when checkOperands is called without strides.
    const auto isSound = [](int stride) { return stride > 0 && stride % kFloatBytes == 0; };
    return std::ranges::all_of(strides, isSound) ? kplStsNoErr : kplStsStrideMatrixErr;
}

inline KplResultCode checkOperands(std::initializer_list<const void*> pointers, std::initializer_list<int> sizes,
                                   std::initializer_list<int> strides = {})
{
    if (std::ranges::find(pointers, nullptr) != pointers.end())
        return kplStsNullPtrErr;
    // std::min needs at least one size in the list.
    return std::min(sizes) < 1 ? kplStsSizeErr : checkStrides(strides);
}

} // namespace qv::kpl
