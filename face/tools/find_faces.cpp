// Prints the faces in photographs, found through the public API just as red-eye correction finds them.
#include "sim/isp/nv12.h"

#include <qv/face.h>

#include <cstdio>
#include <memory>

namespace {

bool printFaces(qv_face_session* session, const char* path)
{
    const std::optional<sim::Picture> picture = sim::loadPicture(path, 3);
    if (!picture) {
        std::fprintf(stderr, "find-faces: cannot read %s as JPEG or PNG\n", path);
        return false;
    }
    // As the camera gives it out; an odd side is made even, and the extra column is no part of the image.
    const sim::Nv12 nv12 = sim::toNv12(sim::evenSided(*picture));
    const int stride = nv12.width;
    std::vector<std::uint8_t> still = nv12.bytes;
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
