// Registers one photograph of an exposure bracket to its middle one, as an HDR capture would, and prints what the
// capture would do with it.
#include "ipf/tools/photo_bracket.h"

#include <cstdio>

namespace {

using namespace qv::hdr;

std::optional<std::vector<std::uint8_t>> readFrame(const char* path, int& width, int& height)
{
    const std::optional<sim::Picture> picture = sim::loadPicture(path, 3);
    if (!picture) {
        std::fprintf(stderr, "register-frames: cannot read %s as JPEG or PNG\n", path);
        return std::nullopt;
    }
    // Rounded down exactly as nv12Of does, since the size has to describe the bytes it returns:
    // 1001 columns become 1000. On failure both outputs keep their values.
    width = picture->width & ~1;
    height = picture->height & ~1;
    return nv12Of(*picture);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || argv[1][0] == '-') {
        std::fputs("usage: register-frames MIDDLE FRAME\n"
                   "Prints what an HDR capture would do with FRAME: the homography from FRAME to MIDDLE pixels,\n"
                   "row by row with the last element 1, which it would warp by; \"unmatched\" where registration\n"
                   "could not match the frames; or \"refused by the warp\" with the reason, where the motion is\n"
                   "more than the warp can apply. Either refusal puts the middle frame in FRAME's place. Pixel\n"
                   "centres lie at whole numbers, from the top-left one.\n",
                   stderr);
        return 2;
    }
    int width = 0;
    int height = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    // Both files are read before either result is tested, so two unreadable ones are both named.
    const auto middle = readFrame(argv[1], width, height);
    const auto frame = readFrame(argv[2], frameWidth, frameHeight);
    if (!middle || !frame)
        return 1;
    const Geometry geometry = packed(width, height);
    // The geometry comes from the middle frame alone and fits the other only once the sizes are
    // known to agree. If both tests fail, the message about size being too small wins.
    if (frameWidth != width || frameHeight != height || pyramidLevelCount(geometry) < 1) {
        std::fprintf(stderr, "register-frames: %s\n",
                     pyramidLevelCount(geometry) < 1 ? "the frames are too small to register"
                                                     : "the frames differ in size");
        return 1;
    }

    const std::optional<Transform> motion = motionOf(*middle, *frame, geometry);
    if (!motion) {
        // Unmatched and refused frames are answers, not errors, so they exit with 0.
        std::puts("unmatched");
        return 0;
    }
    if (const std::optional<std::string> refusal = warpRefusal(geometry, *motion)) {
        std::printf("refused by the warp: %s\n", refusal->c_str());
        return 0;
    }
    // Registration gives the motion from the middle frame to the other one. The warp is judged in
    // that direction, and only the printed matrix is turned round.
    const Transform toMiddle = inverseOf(*motion);
    for (std::size_t index = 0; index < toMiddle.size(); ++index)
        std::printf("%.10g%c", toMiddle[index], index + 1 < toMiddle.size() ? ' ' : '\n');
    return 0;
}
