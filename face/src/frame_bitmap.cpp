#include "face/src/frame_bitmap.h"

#include "face/src/log.h"

#include <qv/face.h>

#include <iterator>
#include <limits>

namespace qv::face {

int convert_image(BrvBitmap& bitmap, const qv_frame_descr* frame)
{
    // In the order of qv_frame_layout.
    constexpr Format kFormats[] = {Format::Nv12, Format::I420, Format::Yuv24, Format::Grey, Format::Rgbx, Format::Yuy2};
    if (!frame)
        return QV_FACE_ERR_FAILED;
    if (frame->layout < 0 || frame->layout >= std::ssize(kFormats)) {
        QV_FACE_LOG(Error, "unsupported format(%d:%d)", QV_FACE_ERR_UNSUPPORTED, frame->layout);
        return QV_FACE_ERR_UNSUPPORTED;
    }
    const Size size{frame->width, frame->height};
    if (!frame->data || size.shorter() < 1 || size.longer() > kMaxFrameSide)
        return QV_FACE_ERR_FAILED;

    bitmap.wrap(frame->data, size, kFormats[frame->layout], frame->stride);
    const bool rowsFit = bitmap.stride() >= size.width * bytesPerPixel(bitmap.format());
    const bool addressable = std::int64_t{bitmap.stride()} * size.height <= std::numeric_limits<std::int32_t>::max();
    return rowsFit && addressable ? QV_FACE_OK : QV_FACE_ERR_FAILED;
}

} // namespace qv::face
