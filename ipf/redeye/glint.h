// Finds the reflection of the flash in a pupil. Later steps must not take its rim for the pupil's.
#pragma once

#include "ipf/redeye/image.h"

namespace qv::redeye {

/// The bounds of the brightest glint, if most of it lies within `pupil`.
std::optional<Rect> findGlint(const Image& image, const Rect& pupil);

} // namespace qv::redeye
