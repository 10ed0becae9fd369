// Ways to fill a grey bitmap, at the size that it already has, from another. What lies outside the source is 0.
#pragma once

#include "face/src/bitmap.h"

namespace qv::face {

/// The step, in 1/1024 pixel, at which `to` samples span `from` pixels.
inline int samplingStep(int from, int to)
{
    return static_cast<int>(std::int64_t{from} * kUnitScale / to);
}

/// The whole of a grey source, or of a luma plane, by nearest neighbour.
void resizeGrey(BrvBitmap& destination, const BrvBitmap& source);

/// A region of a grey source, by nearest neighbour.
void resampleRegion(BrvBitmap& destination, const BrvBitmap& source, const Box& region);

/// The surroundings of `centre` in a grey source, by nearest neighbour, magnified by `scale` / 1024 and turned so that
/// a face with this roll stands upright.
void extractUpright(BrvBitmap& destination, const BrvBitmap& source, Point centre, int roll, int scale = kUnitScale);

/// Where a box in an unscaled extract of that size lies in the source.
Box boxInSource(const Box& box, Size extract, Point centre, int roll);

/// Samples the luma of any layout that a session accepts, bilinearly, at `toSource` of each destination pixel.
void warpLuma(BrvBitmap& destination, const BrvBitmap& source, const Similarity& toSource);

} // namespace qv::face
