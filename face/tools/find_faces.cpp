// Prints the faces in photographs, found through the public API just as red-eye correction finds them.
#include "sim/support/picture.h"

#include <qv/face.h>

#include <cstdio>
#include <memory>

namespace {

/// NV12 in the video range of a camera's still. Face analysis reads no chroma, so that stays grey.
std::vector<std::uint8_t> stillOf(const sim::Picture& rgb, int stride)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stride) * (rgb.height + (rgb.height + 1) / 2), 128);
    for (int y = 0; y < rgb.height; ++y)
        for (int x = 0; x < rgb.width; ++x)
            bytes[static_cast<std::size_t>(y) * stride + x] = static_cast<std::uint8_t>(
                16 + ((66 * rgb.at(x, y, 0) + 129 * rgb.at(x, y, 1) + 25 * rgb.at(x, y, 2) + 128) >> 8));
    return bytes;
}

bool printFaces(qv_face_session* session, const char* path)
{
    const std::optional<sim::Picture> picture = sim::loadPicture(path, 3);
    if (!picture) {
        std::fprintf(stderr, "find-faces: cannot read %s as JPEG or PNG\n", path);
        return false;
    }
    const int stride = picture->width + picture->width % 2;
    std::vector<std::uint8_t> still = stillOf(*picture, stride);
    const qv_frame_descr image{still.data(),
                               static_cast<std::uint32_t>(still.size()),
                               picture->width,
                               picture->height,
                               QV_FRAME_NV12,
                               stride,
                               0};

    qv_face_clear_result(session);
    qv_face_detect_in_image(session, &image);
    qv_face_eye_detect(session, &image);
    for (int index = 0; index < session->count; ++index) {
        const qv_face_record& face = session->records[index];
        std::printf("%s,%d,%d,%d,%d,%d,%d,%d,%d\n", path, face.left, face.top, face.right, face.bottom, face.eye1_x,
                    face.eye1_y, face.eye2_x, face.eye2_y);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argv[1][0] == '-') {
        std::fputs("usage: find-faces IMAGE...\n"
                   "Prints a line for each face: file,left,top,right,bottom,eye1_x,eye1_y,eye2_x,eye2_y\n",
                   stderr);
        return 2;
    }

    // The log shares standard output with the results, and only a session can turn it off.
    qv_face_session quiet{};
    qv_face_set_debug_level(&quiet, -1);

    const std::unique_ptr<qv_face_session, decltype(&qv_face_uninit)> session(qv_face_init(nullptr), qv_face_uninit);
    if (!session) {
        std::fputs("find-faces: out of memory\n", stderr);
        return 1;
    }
    bool allRead = true;
    for (int index = 1; index < argc; ++index)
        allRead = printFaces(session.get(), argv[index]) && allRead;
    return allRead ? 0 : 1;
}
