// The 3A statistics of a frame, worked out cell by cell without making the picture.
//
// What a cell sees of the scene, of the light and of the shading correction is kept from frame to frame, so a frame
// costs little more than scaling it by the exposure and adding noise.
#pragma once

#include "sim/camera/frame.h"
#include "sim/support/random.h"

#include <optional>

namespace sim {

/// A cell as the ISP writes it. Clipped quads enter the sums at full scale, but are not counted.
struct RawCell {
    std::uint32_t reserved = 0;
    std::uint32_t unclippedCount = 0;
    std::array<std::uint32_t, module::kChannelCount> sums{};
    std::uint32_t focusA = 0;
    std::uint32_t focusB = 0;
};
static_assert(sizeof(RawCell) == 32);

/// On any grid, a cell holds kBlockSize x kBlockSize samples of module::kSumDepth bits. Cells go row by row.
struct Statistics {
    static constexpr int kBlockSize = 1 << module::kCellShift;
    static constexpr int kColourCellBytes = 5;

    int width = 0;
    int height = 0;
    std::vector<RawCell> cells;       ///< for the driver
    std::vector<std::uint8_t> colour; ///< the same for the 3A library: Gr, R, B, Gb and the clipped share, 0..255
    std::vector<std::int32_t> focusA; ///< a wide filter: half its peak 35 lens positions from focus
    std::vector<std::int32_t> focusB; ///< a narrow one: half its peak 20 positions from focus

    /// The mean of one of the five colour bytes, over the cells whose centres lie in an area.
    double mean(int byte, const Area& area = {}) const;
};

struct Noise {
    float sensor = 1;     ///< times the sensor's own noise
    float focus = 0.002f; ///< of each focus response, as a share of it
};

class StatisticsEngine {
public:
    explicit StatisticsEngine(std::uint64_t seed);

    void sceneChanged() { sceneView_.reset(); }
    const Statistics& measure(const Scene& scene, const Frame& frame, const RawCorrection& correction, Noise noise,
                              int width, int height);

private:
    struct Cell {
        Rgb colour;
        float spread = 0;   ///< the samples lie within this share of their mean
        float contrast = 0; ///< on the scale of Surface::texture
        float sharpPosition = 0;
        float flashFalloff = 0;
        Quad ambient{}; ///< the response to the ambient light, and to the flash
        Quad flash{};
        Quad gain{};
    };

    void resize(int width, int height);
    void lookAt(const Scene& scene, const View& view);
    void illuminate(const Frame& frame, double kelvin, Quad Cell::*response);
    void updateCells(const Scene& scene, const Frame& frame, const RawCorrection& correction);
    void exposeRow(const Frame& frame, const Quad& black, Noise noise, int row);

    Random random_;
    std::vector<float> normals_; ///< drawn once; each row takes a run of them from a random place
    std::vector<Cell> cells_;
    Statistics statistics_;

    // What cells_ was worked out for.
    std::optional<View> sceneView_;
    std::optional<double> ambientKelvin_;
    bool ambientAsSeen_ = false;
    std::optional<RawCorrection> correction_;
    bool hasFlash_ = false;
    bool vignetting_ = false;
};

} // namespace sim
