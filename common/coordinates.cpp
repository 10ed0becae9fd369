/*
 * Rescales positions linearly, one axis at a time. convertFaces() passes each point of a face
 * through convertPoint(), which pairs left with right for x and top with bottom for y and leaves
 * the arithmetic to convert().
 */
#include "common/coordinates.h"

#include "common/numeric.h"

namespace qv {
namespace {

// Ends are widened to 64 bits before they are subtracted, so that the extent of 32-bit ends cannot
// wrap.
struct Axis {
    std::int64_t low;
    std::int64_t high;
};

std::int32_t convert(std::int32_t position, Axis source, Axis destination)
{
    const std::int64_t sourceExtent = source.high - source.low;
    if (sourceExtent == 0)
        return static_cast<std::int32_t>(destination.low);
    // With the extent held to 32 bits, the product and the sum below fit in 64.
    const std::int64_t destinationExtent = saturate<std::int32_t>(destination.high - destination.low);
    // Multiplies before dividing, to keep the fraction: 960 in 0..1920 becomes 960 * 8192 / 1920 =
    // 4096 in 0..8192.
    return saturate<std::int32_t>((position - source.low) * destinationExtent / sourceExtent + destination.low);
}

} // namespace

Coordinate convertPoint(const qv_aiq_coord_frame& source, const qv_aiq_coord_frame& destination, Coordinate point)
{
    return {convert(point.x, {source.left, source.right}, {destination.left, destination.right}),
            convert(point.y, {source.top, source.bottom}, {destination.top, destination.bottom})};
}

void convertFaces(qv_face_list& faces, const qv_aiq_coord_frame& source, const qv_aiq_coord_frame& destination)
{
    const auto convertInPlace = [&](std::int32_t& x, std::int32_t& y) {
        const Coordinate converted = convertPoint(source, destination, {x, y});
        x = converted.x;
        y = converted.y;
    };
    // Without records, or with a count of 0 or less, nothing happens. The results overwrite the
    // input, so a second call would scale them again.
    for (std::int32_t i = 0; faces.records && i < faces.count; ++i) {
        qv_face_record& face = faces.records[i];
        convertInPlace(face.left, face.top);
        convertInPlace(face.right, face.bottom);
        convertInPlace(face.mouth_x, face.mouth_y);
        convertInPlace(face.eye1_x, face.eye1_y);
        convertInPlace(face.eye2_x, face.eye2_y);
    }
}

} // namespace qv
