// Primitives on vectors of floats. Each gives kplStsNullPtrErr for a null pointer, then kplStsSizeErr for a length
// below 1. Only the in-place forms may write what they read.
#pragma once

#include "kpl/status.h"

#include <cstdint>

namespace qv {

/// Hints for kplVecTotalFloats. Any value but the first sums in double precision.
constexpr std::int32_t kKplHintFast = 1;
constexpr std::int32_t kKplHintAccurate = 2;

KplResultCode kplVecCopyDwords(const void* source, void* destination, std::int32_t length);
KplResultCode kplVecCopyFloats(const float* source, float* destination, std::int32_t length);
KplResultCode kplVecFillFloats(float value, float* destination, std::int32_t length);
KplResultCode kplVecZeroFloats(float* destination, std::int32_t length);

KplResultCode kplVecAbsInPlace(float* values, std::int32_t length);
KplResultCode kplVecSubConstInPlace(float constant, float* values, std::int32_t length);
/// A factor of 0 turns every element into +0, even NaN and the infinities.
KplResultCode kplVecScaleInPlace(float factor, float* values, std::int32_t length);
KplResultCode kplVecSquareInPlace(float* values, std::int32_t length);
KplResultCode kplVecSquare(const float* source, float* destination, std::int32_t length);
/// A negative element becomes NaN and gives the warning kplStsSqrtNegArg.
KplResultCode kplVecSquareRootInPlace(float* values, std::int32_t length);
KplResultCode kplVecProduct(const float* left, const float* right, float* destination, std::int32_t length);
KplResultCode kplVecAccumulate(const float* addends, float* sums, std::int32_t length);

/// NaNs come last. Unlike the others, this one needs its vector aligned like a float.
KplResultCode kplVecSortLowToHigh(float* values, std::int32_t length);

KplResultCode kplVecTotalFloats(const float* source, std::int32_t length, float* total, std::int32_t hint);
KplResultCode kplVecEuclidLength(const float* source, std::int32_t length, float* norm);
KplResultCode kplVecEuclidDistance(const float* from, const float* to, std::int32_t length, float* distance);

} // namespace qv
