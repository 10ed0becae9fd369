// Conversions between bitmap formats, and the grey work image that every search starts from.
#pragma once

#include "face/src/bitmap.h"

namespace qv::face {

/// The longer side of a work image is at most this.
constexpr int kMaxWorkSide = 1024;

/// Between bitmaps of one size. Grey, 4:2:0 and Y411 convert to and from RGB; all convert to grey.
Status convertBitmap(BrvBitmap& destination, const BrvBitmap& source);

/// Resizes by nearest neighbour between bitmaps of one format.
Status resizeBitmap(BrvBitmap& destination, const BrvBitmap& source);

/// Makes `work` the luma of `source`, reduced by a whole factor. It may borrow the source's pixels, so it is valid
/// only for as long as they are.
Status prepareWorkImage(BrvBitmap& work, const BrvBitmap& source);

} // namespace qv::face
