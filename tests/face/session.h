// A face session that ends itself, and pictures in the layouts that it accepts.
#pragma once

#include "sim/support/picture.h"

#include <qv/face.h>

#include <memory>

namespace qv::test {

using FaceSession = std::unique_ptr<qv_face_session, decltype(&qv_face_uninit)>;

/// Silences the log, which is the whole process's.
inline FaceSession quietSession()
{
    qv_face_session logControl{};
    qv_face_set_debug_level(&logControl, -1);
    return {qv_face_init(nullptr), qv_face_uninit};
}

/// A grey picture in a layout. It holds no chroma planes and ends with its last pixel, so that the sanitizer sees any
/// read beyond the luma.
class FaceFrame {
public:
    FaceFrame(const sim::Picture& grey, int layout, int padding = 0, int rotation = 0)
    {
        constexpr int kBytesPerPixel[] = {1, 1, 3, 1, 4, 2};
        const int bytes = kBytesPerPixel[layout];
        const int stride = grey.width * bytes + padding;
        bytes_.assign(stride * grey.height - padding, 128);
        descr_ = {bytes_.data(), 0, grey.width, grey.height, layout, stride, rotation};

        const std::uint8_t* in = grey.pixels.data();
        for (int y = 0; y < grey.height; ++y) {
            std::uint8_t* out = bytes_.data() + y * stride + (layout == QV_FRAME_PACKED24 ? 1 : 0);
            for (int x = 0; x < grey.width; ++x, ++in, out += bytes) {
                out[0] = *in;
                if (layout == QV_FRAME_PACKED32)
                    out[1] = out[2] = *in;
            }
        }
    }

    FaceFrame(const FaceFrame&) = delete;

    operator const qv_frame_descr*() const { return &descr_; }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    qv_frame_descr descr_;
};

} // namespace qv::test
