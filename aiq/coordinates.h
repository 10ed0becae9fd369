// Mapping between coordinate spaces: pixels, grid cells and the library's own 0..8192 space.
#pragma once

#include <qv/aiq.h>

#include <cstdint>

namespace qv::aiq {

inline constexpr qv_aiq_coord_frame kLibrarySpace{0, 0, QV_AIQ_COORD_MAX, QV_AIQ_COORD_MAX};

/// The space of an image or a grid.
constexpr qv_aiq_coord_frame spaceOf(std::int32_t width, std::int32_t height)
{
    return {0, 0, height, width};
}

/// Truncates toward zero. Along an axis where `from` has no extent, the result is the origin of `to`.
qv_aiq_point convertPoint(const qv_aiq_coord_frame& from, const qv_aiq_coord_frame& to, qv_aiq_point point);

/// Maps the bounds, mouth and eyes of each face in place.
void convertFaces(qv_face_list& faces, const qv_aiq_coord_frame& from, const qv_aiq_coord_frame& to);

} // namespace qv::aiq
