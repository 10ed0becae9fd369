// What the GDC can follow. It makes an output block from a window of interest (WOI) that slides over the block's
// tetragon in the source. The window has a fixed number of pixels: the wider a tetragon, the less it may slope.
#pragma once

#include "dvs/morph_grid.h"

namespace qv::dvs {

inline constexpr int kWindowPixels = 2048;
inline constexpr int kVectorPixels = 64; ///< the window's width is a multiple of this

template <typename Corner>
struct Tetragon {
    Corner topLeft;
    Corner topRight;
    Corner bottomLeft;
    Corner bottomRight;
};

/// In Q10, from the whole pixel at or before a tetragon's top and left edges.
struct WindowPoint {
    std::int64_t x;
    std::int64_t y;
};

struct Verdict {
    const char* objection = nullptr; ///< null when the GDC can follow
    Extent window;                   ///< pixels; zero when the check did not get that far
};

/// `block` is the output block's size in pixels.
Verdict checkTetragon(const Tetragon<WindowPoint>& source, const qv_dvs2_hw_config& mode, Extent block);

/// Whether all blocks pass. Prints those that do not.
bool checkBlocks(const PointGrid& grid, const qv_dvs2_hw_config& mode, const Printer& print);

} // namespace qv::dvs
