// The input is a Scene, then rectangles of colour that are painted over its drawn eye. Whatever the corrector makes
// of that, a patch must be whole blocks inside the image, and the image must stay as it was.
#include "tests/redeye/support.h"

#include <cstdlib>
#include <cstring>

namespace {

/// Large images are slow to draw, so few inputs give one.
constexpr int kFirstLargeKind = 254;

struct Scene {
    std::uint8_t kind; ///< odd: planar; from kFirstLargeKind on, the image may be large
    std::uint8_t width;
    std::uint8_t height;
    std::uint8_t eyeX; ///< the eye point, from one before the image to one beyond it
    std::uint8_t eyeY;
    std::int8_t pupilOffsetX;
    std::int8_t pupilOffsetY;
    std::uint8_t pupilRadius;
    std::uint8_t noise;
    sim::DrawnEye::Colour pupil;
    sim::DrawnEye::Colour iris;
};

struct Blot {
    std::int8_t offsetX; ///< from the eye point
    std::int8_t offsetY;
    std::uint8_t width;
    std::uint8_t height;
    std::uint8_t spacing; ///< paints only every n-th column
    sim::DrawnEye::Colour colour;
};

void paint(sim::Picture& picture, const Blot& blot, qv_redeye_eye_point eye)
{
    const int left = eye.x + blot.offsetX;
    const int top = eye.y + blot.offsetY;
    for (int y = std::max(top, 0); y <= std::min(top + blot.height, picture.height - 1); ++y)
        for (int x = std::max(left, 0); x <= std::min(left + blot.width, picture.width - 1); x += 1 + blot.spacing % 3)
            std::ranges::copy(blot.colour, &picture.at(x, y));
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t kMaxBlots = 32;
    Scene scene;
    if (size < sizeof scene)
        return 0;
    std::memcpy(&scene, data, sizeof scene);
    const bool planar = scene.kind % 2 != 0;
    const bool large = scene.kind >= kFirstLargeKind;
    const int width = 1 + scene.width % (large ? 256 : 64);
    const int height = 1 + scene.height % (large ? 160 : 48);
    const qv_redeye_eye_point eye = {scene.eyeX % (width + 2) - 1, scene.eyeY % (height + 2) - 1};

    if (planar && (width % 2 != 0 || height % 2 != 0)) {
        std::vector<std::uint8_t> bytes(width * height * 3 / 2, scene.noise);
        check(!qv::test::correct({bytes.data(), 0, width, height, QV_FRAME_I420}, eye));
        return 0;
    }

    sim::Picture picture = sim::skinPicture(width, height);
    drawEye(picture, {eye.x + scene.pupilOffsetX / 8.0f, eye.y + scene.pupilOffsetY / 8.0f,
                      1 + scene.pupilRadius / 8.0f, scene.pupil, scene.iris});
    for (std::size_t index = 0; index < std::min((size - sizeof scene) / sizeof(Blot), kMaxBlots); ++index) {
        Blot blot;
        std::memcpy(&blot, data + sizeof scene + index * sizeof blot, sizeof blot);
        paint(picture, blot, eye);
    }
    addNoise(picture, scene.noise % 32, scene.noise);

    sim::Still still(picture, planar ? sim::Still::I420 : sim::Still::Rgbx);
    const std::vector<std::uint8_t> before = still.bytes;
    const qv::test::Patch patch = qv::test::correct(qv::test::frameOf(still), eye);
    check(still.bytes == before);
    if (patch) {
        const qv_frame_descr& frame = patch->frame;
        check(((patch->x | patch->y | frame.width | frame.height) & 1) == 0 && frame.width > 0 && frame.height > 0);
        check(patch->x >= 0 && patch->y >= 0 && patch->x + frame.width <= width && patch->y + frame.height <= height);
    }
    return 0;
}
