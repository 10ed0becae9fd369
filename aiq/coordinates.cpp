/*
 * Each axis is mapped on its own by the same linear rule, and faces go through convertPoint() one
 * pair of coordinates at a time.
 */
#include "aiq/coordinates.h"

#include "common/numeric.h"

namespace qv::aiq {
namespace {

struct Axis {
    std::int64_t begin;
    std::int64_t end;
};

std::int32_t convert(std::int32_t position, Axis from, Axis to)
{
    if (from.end == from.begin)
        return saturate<std::int32_t>(to.begin);
    // Both factors are held to 32 bits so that their product fits in 64.
    const std::int64_t offset = saturate<std::int32_t>(position - from.begin);
    const std::int64_t extent = saturate<std::int32_t>(to.end - to.begin);
    // Multiplying first keeps the precision: on a grid 16 cells wide, 1000 of 8192 becomes 16000 /
    // 8192 = 1, where 1000 / 8192 would already be 0.
    return saturate<std::int32_t>(offset * extent / (from.end - from.begin) + to.begin);
}

} // namespace

qv_aiq_point convertPoint(const qv_aiq_coord_frame& from, const qv_aiq_coord_frame& to, qv_aiq_point point)
{
    return {convert(point.x, {from.left, from.right}, {to.left, to.right}),
            convert(point.y, {from.top, from.bottom}, {to.top, to.bottom})};
}

void convertFaces(qv_face_list& faces, const qv_aiq_coord_frame& from, const qv_aiq_coord_frame& to)
{
    const auto map = [&](std::int32_t& x, std::int32_t& y) {
        const qv_aiq_point mapped = convertPoint(from, to, {x, y});
        x = mapped.x;
        y = mapped.y;
    };
    // A list without records is left alone, whatever its count.
    for (std::int32_t i = 0; faces.records && i < faces.count; ++i) {
        qv_face_record& face = faces.records[i];
        map(face.left, face.top);
        map(face.right, face.bottom);
        map(face.mouth_x, face.mouth_y);
        map(face.eye1_x, face.eye1_y);
        map(face.eye2_x, face.eye2_y);
    }
}

} // namespace qv::aiq
