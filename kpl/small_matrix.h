// Primitives on small matrices of floats. None allocates, and no destination may overlap a source.
//
// A matrix is a pointer, a row stride and an element stride; a vector, a pointer and a stride. Strides count bytes.
// Each primitive gives kplStsNullPtrErr for a null pointer, then kplStsSizeErr for a size below 1, then
// kplStsStrideMatrixErr for a stride that is not a positive multiple of 4.
#pragma once

#include "kpl/status.h"

namespace qv {

/// Writes `height` values. kplStsSizeMatchMatrixErr, tested before the strides, unless `length` equals `width`.
KplResultCode kplSmallMatTimesVec(const float* matrix, int rowStride, int elementStride, int width, int height,
                                  const float* source, int sourceStride, int length, float* destination,
                                  int destinationStride);

/// `work` holds size x (size + 1) floats. kplStsSingularErr when a pivot or the determinant all but underflows: the
/// test is absolute, and says nothing of the matrix's condition.
KplResultCode kplSmallMatInverse(const float* source, int sourceRowStride, int sourceElementStride, float* work,
                                 float* destination, int destinationRowStride, int destinationElementStride, int size);

/// Packs R into the upper triangle of `factors`, and below it the Householder vectors without their leading 1. `work`
/// holds `height` floats. kplStsSizeMatchMatrixErr for a matrix that is wider than high; kplStsDivByZeroErr, with
/// unusable factors, when a column has almost no norm left. The last column of a square matrix is not tested.
KplResultCode kplSmallMatHouseholderQR(const float* source, int sourceRowStride, int sourceElementStride, float* work,
                                       float* factors, int factorRowStride, int factorElementStride, int width,
                                       int height);

/// The `width` values that fit the `height` values of `rightSide` best in the least-squares sense. `work` holds
/// `height` floats. kplStsSizeMatchMatrixErr for a matrix that is wider than high.
KplResultCode kplSmallMatQRSolve(const float* factors, int factorRowStride, int factorElementStride, float* work,
                                 const float* rightSide, int rightSideStride, float* solution, int solutionStride,
                                 int width, int height);

} // namespace qv
