// Primitives on regions of one-channel images. Each gives kplStsNullPtrErr for a null pointer, then kplStsSizeErr for
// an empty region. Only the in-place forms may write what they read.
#pragma once

#include "kpl/status.h"

#include <cstdint>

namespace qv {

// These take their steps as they come: with a step of 0, every row lies at the same address.

KplResultCode kplImageFillBytes(std::uint8_t value, std::uint8_t* destination, int step, int width, int height);
KplResultCode kplImageFillFloats(float value, float* destination, int step, int width, int height);
KplResultCode kplImageCopyDwords(const void* source, int sourceStep, void* destination, int destinationStep, int width,
                                 int height);
KplResultCode kplImageAddConstInPlace(float constant, float* values, int step, int width, int height);
KplResultCode kplImageScaleInPlace(float factor, float* values, int step, int width, int height);
KplResultCode kplImageProduct(const float* left, int leftStep, const float* right, int rightStep, float* destination,
                              int destinationStep, int width, int height);

// These then give kplStsStepErr for a step below 1.

/// Writes `levelCount` evenly spaced `levels` from `lower` to `upper`, and counts the bytes from each level up to the
/// next. kplStsHistoNofLevelsErr for fewer than two levels.
KplResultCode kplImageHistogramEvenBytes(const std::uint8_t* source, int step, int width, int height,
                                         std::int32_t* histogram, std::int32_t* levels, int levelCount, int lower,
                                         int upper);

/// Multiplies by the reciprocal. kplStsDivByZeroErr for a divisor of 0.
KplResultCode kplImageDivConstInPlace(float divisor, float* values, int step, int width, int height);

/// A value under `lower`, or NaN, becomes `below`; one over `upper`, `above`. kplStsThresholdErr for an inverted band.
KplResultCode kplImageReplaceOutsideBand(const float* source, int sourceStep, float* destination, int destinationStep,
                                         int width, int height, float lower, float below, float upper, float above);

/// Rounds its steps down to whole elements.
KplResultCode kplImageSquare(const float* source, int sourceStep, float* destination, int destinationStep, int width,
                             int height);

/// A divisor of 0 gives the infinity of the dividend's sign, or NaN, and the warning kplStsDivByZero.
KplResultCode kplImageDivideInPlace(const float* divisors, int divisorStep, float* values, int step, int width,
                                    int height);

} // namespace qv
