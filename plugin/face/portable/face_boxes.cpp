#include "plugin/face/portable/face_boxes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qv::plugin {
namespace {

constexpr std::uint8_t kLineY = 195;
constexpr std::uint8_t kLineU = 150;
constexpr std::uint8_t kLineV = 124;

/// Paints the 2 x 2 pixels at an even position.
void paintCell(const qv_frame_descr& frame, int x, int y)
{
    const auto row = [&](int index) {
        return static_cast<std::uint8_t*>(frame.data) + std::ptrdiff_t{frame.stride} * index;
    };
    if (frame.layout == QV_FRAME_YUY2) {
        constexpr std::uint8_t kPair[] = {kLineY, kLineU, kLineY, kLineV};
        std::memcpy(row(y) + 2 * x, kPair, sizeof kPair);
        std::memcpy(row(y + 1) + 2 * x, kPair, sizeof kPair);
    } else {
        constexpr std::uint8_t kChroma[] = {kLineU, kLineV};
        std::memset(row(y) + x, kLineY, 2);
        std::memset(row(y + 1) + x, kLineY, 2);
        std::memcpy(row(frame.height + y / 2) + x, kChroma, sizeof kChroma);
    }
}

void drawBox(const qv_face_record& face, const qv_frame_descr& frame)
{
    const int top = face.top & ~1;
    if ((face.left & ~1) <= 0 || top <= 0)
        return;
    const int columnMask = frame.layout == QV_FRAME_YUY2 ? ~3 : ~1;
    const int left = face.left & columnMask;
    const int right = std::min(face.right, frame.width) & columnMask;
    const int bottom = std::min(face.bottom, frame.height) & ~1;
    if (left >= right || top >= bottom)
        return;

    for (int x = left; x < right; x += 2) {
        paintCell(frame, x, top);
        paintCell(frame, x, bottom - 2);
    }
    for (int y = top; y < bottom; y += 2) {
        paintCell(frame, left, y);
        paintCell(frame, right - 2, y);
    }
}

} // namespace

bool DrawFaceBoxes(const qv_face_list& faces, const qv_frame_descr& frame)
{
    if (frame.layout != QV_FRAME_NV12 && frame.layout != QV_FRAME_YUY2)
        return false;
    for (int i = 0; i < faces.count; ++i)
        drawBox(faces.records[i], frame);
    return true;
}

} // namespace qv::plugin
