// The one place where a caller's image descriptor is checked.
#pragma once

#include "face/src/bitmap.h"

#include <qv/frame.h>

namespace qv::face {

/// Keeps the engine's fixed-point coordinates within 32 bits.
constexpr int kMaxFrameSide = 1 << 16;

/// Makes `bitmap` borrow the frame's pixels. Returns 0, or the library's code for what is wrong with the descriptor.
int convert_image(BrvBitmap& bitmap, const qv_frame_descr* frame);

} // namespace qv::face
