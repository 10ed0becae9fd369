// The face model. Each feature reads the census code at one place of a 23 x 23 window and looks up a cost for it. A
// window is a face when, in each of four stages, the costs of the stage's features sum to no more than a threshold.
#pragma once

#include "face/src/bitmap.h"

#include <array>
#include <span>

namespace qv::face {

constexpr int kWindowSide = 23;
constexpr int kCensusCodes = 512;
constexpr int kStageCount = 4;
constexpr int kFeatureCount = 528;

/// Stage n has the features from entry n up to entry n + 1.
constexpr std::array<int, kStageCount + 1> kStageStarts{0, 16, 60, 168, kFeatureCount};

using Thresholds = std::array<int, kStageCount>;
constexpr Thresholds kUprightThresholds{1486, 3870, 7185, 12451};
constexpr Thresholds kDiagonalThresholds{1486, 3870, 7185, 12251};

/// Also the layout of model/cascade.bin.
struct Cascade {
    std::array<std::uint8_t, kFeatureCount> rows; ///< 1 to 21, like the columns
    std::array<std::uint8_t, kFeatureCount> columns;
    std::array<std::array<std::uint8_t, kCensusCodes>, kFeatureCount> costs;
};
static_assert(sizeof(Cascade) == kFeatureCount * (2 + kCensusCodes));

const Cascade& builtInCascade();

/// Sets codes[y * width + x] for every pixel off the border. Bit 3 x row + column of a code tells whether that pixel of
/// the 3 x 3 block is brighter than the block's mean, so a code ignores brightness and contrast.
void censusTransform(const BrvBitmap& grey, std::uint16_t* codes);

/// Slides the window over a grey image.
class WindowScanner {
public:
    struct Hit {
        int x;
        int cost; ///< of the last stage: the lower, the more like a face
    };

    explicit WindowScanner(const Cascade& cascade) : cascade_(cascade) {}

    void load(const BrvBitmap& grey);

    /// The rows in which windows begin.
    int rowCount() const { return size_.width > kWindowSide ? size_.height - kWindowSide : 0; }

    /// The windows of a row that pass as many stages as there are thresholds. Valid until the next call.
    std::span<const Hit> scanRow(int y, std::span<const int> thresholds);

    const std::uint16_t* codesAt(int x, int y) const { return &codes_[y * size_.width + x]; }

private:
    int runFirstStage(const std::uint16_t* row, int threshold);
    int runLaterStage(const std::uint16_t* row, int stage, int threshold, int survivors);

    const Cascade& cascade_;
    Size size_;
    std::array<int, kFeatureCount> offsets_{}; ///< from a window's corner to each feature's code
    std::vector<std::uint16_t> codes_;
    std::vector<Hit> hits_;
};

} // namespace qv::face
