// Multi-block local binary patterns: for each pixel and block size, which of the eight blocks around the pixel's own
// block are brighter than it. The bits run clockwise from the top left.
#pragma once

#include "face/src/bitmap.h"
#include "face/src/point_model.h"

namespace qv::face {

class BlockPatterns {
public:
    /// How far the nine blocks of a level reach from their pixel. Nearer to the border than that, patterns are 0.
    static constexpr int reach(int level) { return 3 * level + 1; }

    void compute(const BrvBitmap& grey);

    int at(int level, Point pixel) const { return planes_[level][pixel.y * size_.width + pixel.x]; }

    /// The stage's response to the patch with that top-left corner.
    int response(const PointStage& stage, Point origin) const;

private:
    void integrate(const BrvBitmap& grey);
    void sumBlocks(int level);
    void compareBlocks(int level);

    Size size_;
    std::vector<int> integral_; ///< one row and one column larger than the image
    std::vector<std::int16_t> blockSums_;
    std::array<std::vector<std::uint8_t>, kBlockLevels> planes_;
};

} // namespace qv::face
