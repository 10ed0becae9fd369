// The ISP's part in video stabilisation: motion statistics out, a morph table in. Integer arithmetic throughout.
//
// Records come as the bytes that the driver receives. The addresses in them are followed during the call only.
#pragma once

#include "sim/camera/bayer.h"
#include "sim/isp/nv12.h"

#include <array>
#include <span>

namespace sim {

/// The grey picture with one pixel for each Bayer quad, on which motion is measured.
Picture quadPicture(const Bayer& bayer);
Picture quadPicture(const Nv12& image);

class MotionFilters {
public:
    /// A grid description and eight addresses. False when the record is too short or an address is null.
    bool upload(std::span<const std::uint8_t> record);

    /// Fills the eight planes that a statistics record points to: for each cell, the sum of pixel x coefficient, scaled
    /// so that white under a coefficient of 1 just fits. False when the record, the picture or the uploaded
    /// coefficients do not cover the record's grid.
    bool measure(const Picture& quads, const void* statisticsRecord) const;

private:
    std::array<std::vector<std::int16_t>, 8> planes_; ///< four horizontal, then four vertical
};

/// For the corners of the output's blocks, where to read the source.
struct MorphGrid {
    int columns = 0; ///< points
    int rows = 0;
    int blockWidth = 0; ///< output pixels
    int blockHeight = 0;
    std::vector<std::uint32_t> x; ///< 1/1024 pixels
    std::vector<std::uint32_t> y;

    /// Shows `width` x `height` pixels of a source, unscaled, from the given corner on.
    static MorphGrid window(double left, double top, int width, int height);

    /// The source position, in pixels, of an output pixel that the grid covers.
    std::array<double, 2> sourceOf(int column, int row) const;
};

struct MorphTable {
    MorphGrid luma;   ///< blocks of 64 x 64
    MorphGrid chroma; ///< blocks of 64 x 32

    /// `sizes`: luma columns and rows, chroma columns and rows. `coordinates`: luma x and y, chroma x and y.
    static MorphTable copyOf(std::array<std::uint32_t, 4> sizes, std::array<const std::uint32_t*, 4> coordinates);

    /// From the driver's 56-byte record. Nothing when it is too short, or a size or an address is impossible.
    static std::optional<MorphTable> decode(std::span<const std::uint8_t> record);
};

/// Bilinear. Reads beyond the source repeat its edge, and output that the grid does not cover stays 0.
Picture warp(const Picture& source, const MorphGrid& grid, int width, int height);
Nv12 warp(const Nv12& source, const MorphTable& table, int width, int height);

} // namespace sim
