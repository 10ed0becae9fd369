// The motion between two frames, and the increments by which a registration improves it.
//
// Every kind of motion is kept as a 3 x 3 matrix whose last element is 1. The affine kinds keep (0, 0, 1) as its last
// row.
#pragma once

#include "ipf/hdr/state.h"
#include "ipf/registration/linear_system.h"
#include "ipf/registration/pyramid.h"

#include <optional>

namespace qv::hdr {

struct Position {
    double x;
    double y;
};

/// In pixels of the current level.
struct FocalLengths {
    float anchor;
    float frame;
};

constexpr Position centreOf(LevelSize size)
{
    return {(size.width - 1) / 2.0, (size.height - 1) / 2.0};
}

int parameterCount(MotionKind kind);

/// The parameters that ask for no motion.
Parameters restingParameters(MotionKind kind);

Transform incrementOf(MotionKind kind, const Parameters& parameters, FocalLengths focal, LevelSize size);

/// Where `matrix` takes the position (x, y).
constexpr Position mapped(const Transform& matrix, double x, double y)
{
    const double depth = matrix[6] * x + matrix[7] * y + matrix[8];
    return {(matrix[0] * x + matrix[1] * y + matrix[2]) / depth, (matrix[3] * x + matrix[4] * y + matrix[5]) / depth};
}

/// Maps positions in the anchor to positions in the frame, in pixels of the current level.
class MotionModel {
public:
    explicit MotionModel(MotionKind kind, const Transform& matrix = kIdentity) : kind_(kind), matrix_(matrix) {}

    MotionKind kind() const { return kind_; }
    const Transform& matrix() const { return matrix_; }

    /// The identity; for a camera rotation, the zoom between the focal lengths.
    void start(FocalLengths focal, LevelSize size);

    void moveToFinerLevel();

    /// Returns how far `increment` moves the corner that it moves most. A homography that would fold the frame falls
    /// back to the identity, with a move of 0.
    double compose(const Transform& increment, LevelSize size);

    /// The frame's corner pixels as the anchor sees them, in order. None unless they form a convex quadrangle.
    std::optional<std::array<Position, 4>> frameOutline(LevelSize size) const;

private:
    bool isProjective() const { return kind_ == QV_HDR_MOTION_HOMOGRAPHY || kind_ == QV_HDR_MOTION_ROTATION; }

    MotionKind kind_;
    Transform matrix_;
};

} // namespace qv::hdr
