// What the engines of one HDR capture share. It never leaves the host.
#pragma once

#include "ipf/hdr/geometry.h"

#include <array>
#include <span>

namespace qv::hdr {

/// Row-major 3 x 3. It maps a pixel position in the reference to the same point of the scene in another frame.
using Transform = std::array<double, 9>;

constexpr Transform kIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1};

enum MotionKind : std::int32_t {
    QV_HDR_MOTION_AFFINE,
    QV_HDR_MOTION_RIGID,
    QV_HDR_MOTION_TRANSLATION,
    QV_HDR_MOTION_HOMOGRAPHY,
    QV_HDR_MOTION_ROTATION,
};

enum MatchMode : std::int32_t {
    kMatchNone,     ///< the exposure tables are used as they are; registration samples a grid
    kMatchOnGrid,   ///< the tails of both tables are trimmed alike; registration samples a grid
    kMatchOnPoints, ///< the same, but registration samples points chosen within the band
};

/// Luma levels, both inclusive.
struct LevelRange {
    std::uint8_t low;
    std::uint8_t high;
};

/// How one frame is matched in exposure and registered.
struct qv_hdr_align_params {
    bool isReference = false;
    bool registers = false;
    MatchMode matchMode = kMatchNone;
    int anchor = 0; ///< the exposure table and pyramid that the frame is registered against
    int targetPoints = 800;
    int fitPasses = 5;
    int iterationsLevel0 = 5;
    int iterationsCoarse = 3;
    int pyramidLevels = 0;
    int levelsUsed = 0;
    int selectionMode = 0;
    float focalAnchor = kFocalLength; ///< pixels of level 0
    float focalFrame = kFocalLength;
    LevelRange tailLimits = {0, 255}; ///< levels outside count as under- or overexposed
    LevelRange band = {0, 0};         ///< the levels that exposure matching left
    MotionKind kind = QV_HDR_MOTION_HOMOGRAPHY;

    /// About 3135.44.
    static constexpr float kFocalLength = std::bit_cast<float>(std::uint32_t{1162082057});
};

struct qv_hdr_state {
    Geometry full;
    Geometry pyramid;
    Geometry quarter;
    std::array<qv_hdr_align_params, kFrameCount> alignment;
    std::array<Transform, kFrameCount> transforms; ///< zero until registration succeeds
    std::array<bool, kFrameCount> warpFailed;

    bool onlyReferenceLeft() const { return warpFailed.front() && warpFailed.back(); }
};

qv_hdr_state initialState(Geometry frame);

/// Gives each frame its anchor: the reference's own table, or a further copy of it whose tails can be trimmed against
/// that frame alone. False, with no anchor changed, unless there is exactly one reference.
bool assignTableIndices(std::span<qv_hdr_align_params> records);

/// The levels that each pyramid must hold for the records. All 0 when a record would use more levels than it has.
std::array<int, kPyramidCount> pyramidLevels(std::span<const qv_hdr_align_params, kFrameCount> records);

} // namespace qv::hdr
