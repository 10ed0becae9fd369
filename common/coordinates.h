// Maps positions from one rectangle to another, above all from pixels into the 3A library's 0..8192 space.
#pragma once

#include <qv/aiq.h>

#include <cstdint>

namespace qv {

/// The 3A library takes faces, exposure windows and focus windows in this space, whatever the frame's size.
inline constexpr std::int32_t kAiqExtent = 8192;
inline constexpr qv_aiq_coord_frame kAiqCoordFrame{0, 0, kAiqExtent, kAiqExtent};

constexpr qv_aiq_coord_frame pixelCoordFrame(std::int32_t width, std::int32_t height)
{
    return {0, 0, height, width};
}

struct Coordinate {
    std::int32_t x = 0;
    std::int32_t y = 0;

    bool operator==(const Coordinate&) const = default;
};

/// Truncates toward zero and saturates. An axis on which `source` has no extent maps to the destination's origin.
Coordinate convertPoint(const qv_aiq_coord_frame& source, const qv_aiq_coord_frame& destination, Coordinate point);

/// Maps the bounds, the mouth and the eyes of every face, in place.
void convertFaces(qv_face_list& faces, const qv_aiq_coord_frame& source, const qv_aiq_coord_frame& destination);

} // namespace qv
