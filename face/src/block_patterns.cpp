/*
 * Turns a grey image into one plane of brightness patterns for each block level, which response()
 * then reads for a stage's features. compute() builds a table of running sums once and derives the
 * block sums and patterns of each level from it. The levels share one buffer of block sums, so a
 * level has to be compared before the next one is summed.
 */
#include "face/src/block_patterns.h"

namespace qv::face {

void BlockPatterns::compute(const BrvBitmap& grey)
{
    size_ = grey.size();
    integrate(grey);
    for (int level = 0; level < kBlockLevels; ++level) {
        sumBlocks(level);
        compareBlocks(level);
    }
}

int BlockPatterns::response(const PointStage& stage, Point origin) const
{
    return stage.response([&](int index) {
        const PointFeature& feature = stage.features[index];
        return at(feature.level, origin + Point{feature.column, feature.row});
    });
}

void BlockPatterns::integrate(const BrvBitmap& grey)
{
    const int pitch = size_.width + 1;
    integral_.assign(static_cast<std::size_t>(pitch) * (size_.height + 1), 0);
    for (int y = 0; y < size_.height; ++y) {
        int rowSum = 0;
        for (int x = 0; x < size_.width; ++x) {
            rowSum += grey.row(y)[x];
            integral_[(y + 1) * pitch + x + 1] = integral_[y * pitch + x + 1] + rowSum;
        }
    }
}

// Four table reads give a sum whatever the block's size. Its side is 2 x level + 1, and 16 bits
// hold the sum up to level 5: 121 x 255 = 30855.
void BlockPatterns::sumBlocks(int level)
{
    const int pitch = size_.width + 1;
    blockSums_.resize(static_cast<std::size_t>(size_.width) * size_.height);
    for (int y = level; y < size_.height - level; ++y) {
        const int* above = &integral_[(y - level) * pitch];
        const int* below = &integral_[(y + level + 1) * pitch];
        std::int16_t* sums = &blockSums_[y * size_.width];
        for (int x = level; x < size_.width - level; ++x)
            sums[x] = static_cast<std::int16_t>(below[x + level + 1] - below[x - level] - above[x + level + 1] +
                                                above[x - level]);
    }
}

void BlockPatterns::compareBlocks(int level)
{
    const int right = 2 * level + 1;
    const int down = right * size_.width;
    const int neighbours[8] = {-right - down, -down, right - down, right, right + down, down, down - right, -right};
    // At level 1 the neighbours' centres are 3 pixels away and their blocks reach 1 further, hence
    // 4. This also avoids the border sums, which sumBlocks() does not set.
    const int margin = reach(level);
    const int end = size_.width - margin;

    planes_[level].assign(blockSums_.size(), 0);
    for (int y = margin; y < size_.height - margin; ++y) {
        const std::int16_t* sums = &blockSums_[y * size_.width];
        std::uint8_t* patterns = &planes_[level][y * size_.width];
        for (int bit = 0; bit < 8; ++bit)
            for (int x = margin; x < end; ++x)
                patterns[x] |= sums[x + neighbours[bit]] > sums[x] ? 1 << bit : 0;
    }
}

} // namespace qv::face
