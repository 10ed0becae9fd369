// Corrects the red eyes of a photograph as the camera's image pin would: the picture becomes an NV12 still, goes
// through the automatic red-eye pipe, and comes back. Says for every face and eye what happened, and why.
#include "ipf/redeye/corrector.h"
#include "ipf/redeye/redeye_pipe.h"
#include "sim/isp/nv12.h"

#include <qv/face.h>
#include <qv/ipf.h>
#include <qv/redeye.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using qv::redeye::Attempt;
using qv::redeye::Image;
using qv::redeye::Point;

constexpr const char* kUsage =
    "usage: fix-red-eyes [--eye X,Y]... IN OUT\n"
    "Corrects red eyes in IN (JPEG or PNG) and writes OUT as PNG. With --eye, the corrector\n"
    "runs at the given points alone, without face detection.\n";

struct Options {
    // Empty when no --eye was given, which makes main take the automatic pipe instead of
    // correctAt.
    std::vector<Point> eyes;
    std::string in;
    std::string out;
};

std::optional<Point> pointOf(const char* text)
{
    // The trailing %c catches anything after the second number: "12,34" converts two items and
    // passes, while "12,34x" converts three and is refused. Whether the point lies inside the
    // picture is not tested here.
    int x = 0;
    int y = 0;
    char end = 0;
    if (std::sscanf(text, "%d,%d%c", &x, &y, &end) != 2)
        return std::nullopt;
    return Point{x, y};
}

std::optional<Options> parse(int argc, char** argv)
{
    // An empty result means that the message has already been printed, so main only has to return
    // 2.
    Options options;
    std::vector<std::string> files;
    for (int index = 1; index < argc; ++index) {
        const char* argument = argv[index];
        // --eye as the very last argument has no value to take, so it fails this test and is
        // reported as an unknown option below. Each use adds a point, and the points keep their
        // order.
        if (std::strcmp(argument, "--eye") == 0 && index + 1 < argc) {
            const std::optional<Point> eye = pointOf(argv[++index]);
            if (!eye) {
                std::fprintf(stderr, "fix-red-eyes: --eye takes X,Y in pixels, not %s\n", argv[index]);
                return std::nullopt;
            }
            options.eyes.push_back(*eye);
        } else if (argument[0] == '-') {
            std::fprintf(stderr, "fix-red-eyes: unknown option %s\n%s", argument, kUsage);
            return std::nullopt;
        } else {
            files.emplace_back(argument);
        }
    }
    // Exactly two names, the input first. A name that starts with a dash never gets this far.
    if (files.size() != 2) {
        std::fputs(kUsage, stderr);
        return std::nullopt;
    }
    options.in = files[0];
    options.out = files[1];
    return options;
}

qv_frame_descr frameOf(sim::Nv12& still, int layout = QV_FRAME_NV12)
{
    // The descriptor borrows the still's bytes, so the still must outlive it and its vector must
    // not grow meanwhile. Rows are packed.
    return {still.bytes.data(),
            static_cast<std::uint32_t>(still.bytes.size()),
            still.width,
            still.height,
            layout,
            still.width,
            0};
}

/// `eyeSpacing` is that of the eye's face, when a face gave the point.
void printEye(const Image& still, Point eye, std::optional<double> eyeSpacing = std::nullopt)
{
    // This attempt serves the report alone. The pixels that get written come from the pipe or from
    // qv_redeye_correct, so changing what is printed here does not change the picture.
    const Attempt attempt = qv::redeye::attemptEye(still, eye);
    std::printf("  eye %d,%d: ", eye.x, eye.y);
    // A correction can exist and still be turned down, when its red area is too large for the
    // distance between the face's eyes. Points from --eye come without a spacing and skip this
    // test.
    if (attempt.correction && eyeSpacing && !qv::redeye::fitsAnIris(*attempt.correction, *eyeSpacing)) {
        const qv::redeye::Rect& pupil = attempt.correction->pupil;
        std::printf("left alone: the red area, %dx%d pixels, is larger than an iris of eyes %.0f pixels apart",
                    pupil.width, pupil.height, *eyeSpacing);
    } else if (attempt.correction) {
        const qv::redeye::Rect& area = attempt.correction->area;
        std::printf("corrected, %dx%d pixels at %d,%d", area.width, area.height, area.x, area.y);
    } else {
        std::printf("left alone: %s", qv::redeye::describe(attempt.refusal));
    }
    // Printed after a correction and after a refusal alike, wherever the attempt got as far as
    // measuring colours.
    if (attempt.redness) {
        using qv::redeye::Redness;
        const Redness& redness = *attempt.redness;
        std::printf(" (pupil R, G, B %d, %d, %d: hue %d, redness %d; around it %d, %d, %d: hue %d, redness %d; "
                    "reddest side redness %d)",
                    redness.pupil.r, redness.pupil.g, redness.pupil.b, Redness::hueOf(redness.pupil),
                    Redness::strengthOf(redness.pupil), redness.surround.r, redness.surround.g, redness.surround.b,
                    Redness::hueOf(redness.surround), Redness::strengthOf(redness.surround),
                    Redness::strengthOf(redness.reddestSide));
    }
    std::printf("\n");
}

/// As the plug-in does it: faces, eyes and corrections all come from the pipe.
bool correctThroughPipe(sim::Nv12& still, sim::Nv12& corrected)
{
    const qv_frame_descr frame = frameOf(still);
    qv_ipf_pipe* pipe = nullptr;
    qv_frame_descr* result = nullptr;
    // Each step runs only if the one before it succeeded, and the first failure is the status that
    // gets reported. Destroy runs on every path, after the last use of the pipe.
    qv_status status = qv_ipf_pipes_auto_redeye_create(&pipe, &frame);
    if (status == QV_OK)
        status = qv_ipf_pipes_auto_redeye_configure(pipe);
    if (status == QV_OK)
        status = qv_ipf_pipes_auto_redeye_execute(pipe, &result);
    qv_ipf_pipes_auto_redeye_destroy(pipe);
    // The size has to match because takeChanges later compares the two stills position by
    // position.
    if (status != QV_OK || !result || !result->data || result->size != still.bytes.size()) {
        std::fprintf(stderr, "fix-red-eyes: the red-eye pipe failed with status %d\n", status);
        // The descriptor and its pixels are two separate allocations that this function must free.
        // The pixels go first, since their address is in the descriptor.
        if (result)
            std::free(result->data);
        std::free(result);
        return false;
    }
    const auto* const bytes = static_cast<const std::uint8_t*>(result->data);
    // Only the bytes are replaced. The width and height are those that main copied from the still,
    // and the equal size keeps them valid.
    corrected.bytes.assign(bytes, bytes + result->size);
    std::free(result->data);
    std::free(result);

    // The same face analysis again, for the report.
    const std::unique_ptr<qv_face_session, decltype(&qv_face_uninit)> session(qv_face_init(nullptr), qv_face_uninit);
    // The corrected picture is complete by now, so without a session only the report is lost and
    // the call still succeeds.
    if (!session)
        return true;
    qv_face_detect_in_image(session.get(), &frame);
    qv_face_eye_detect(session.get(), &frame);
    if (session->count == 0)
        std::printf("no face found\n");
    for (int index = 0; index < session->count; ++index) {
        const qv_face_record& face = session->records[index];
        std::printf("face %d: %d,%d to %d,%d\n", index + 1, face.left, face.top, face.right, face.bottom);
        // The eye coordinates are read only when the record says that eyes were found.
        if (!face.eyes_done) {
            std::printf("  no eyes found\n");
            continue;
        }
        for (const Point eye : {Point{face.eye1_x, face.eye1_y}, Point{face.eye2_x, face.eye2_y}})
            printEye(Image(frame), eye, qv::redeye::eyeSpacingOf(face));
    }
    return true;
}

/// The corrector alone, through its own interface, on the planar layout that it takes.
void correctAt(const std::vector<Point>& eyes, sim::Nv12& still, sim::Nv12& corrected)
{
    const int width = still.width;
    const int height = still.height;
    const std::size_t lumaBytes = static_cast<std::size_t>(width) * height;
    // A second buffer is needed because the split below would overwrite interleaved pairs that it
    // has not read yet.
    sim::Nv12 planar = still;
    // Splits the Cb, Cr pairs into two planes, Cb at lumaBytes and Cr a quarter of the luma size
    // further on. For a 4x2 still, luma fills bytes 0 to 7, and the pairs at 8, 9 and 10, 11
    // become Cb at 8, 9 and Cr at 10, 11.
    for (std::size_t block = 0; block < lumaBytes / 4; ++block) {
        planar.bytes[lumaBytes + block] = still.bytes[lumaBytes + 2 * block];
        planar.bytes[lumaBytes * 5 / 4 + block] = still.bytes[lumaBytes + 2 * block + 1];
    }
    const qv_frame_descr frame = frameOf(planar, QV_FRAME_I420);
    // Every eye is corrected from the same uncorrected frame, not from the result of the eye
    // before it. Where two patches overlap, the later one in the list stays.
    for (const Point eye : eyes) {
        printEye(Image(frameOf(still)), eye);
        const qv_redeye_eye_point point = {eye.x, eye.y};
        const std::unique_ptr<qv_redeye_patch, decltype(&qv_redeye_free)> patch(qv_redeye_correct(&frame, &point),
                                                                                qv_redeye_free);
        // Without a patch the area keeps the still's own bytes, which main copied into `corrected`
        // beforehand.
        if (!patch)
            continue;
        const auto* const bytes = static_cast<const std::uint8_t*>(patch->frame.data);
        const int patchWidth = patch->frame.width;
        const int patchHeight = patch->frame.height;
        // The patch has packed rows of its own width, so its rows are placed one by one at the
        // patch's position in the wider still.
        for (int y = 0; y < patchHeight; ++y)
            for (int x = 0; x < patchWidth; ++x)
                corrected.bytes[(patch->y + y) * width + patch->x + x] = bytes[y * patchWidth + x];
        // The patch is planar too. A 6x4 patch holds luma in bytes 0 to 23, Cb in 24 to 29 and Cr
        // in 30 to 35.
        const int chromaWidth = patchWidth / 2;
        const int chromaBytes = chromaWidth * (patchHeight / 2);
        for (int y = 0; y < patchHeight / 2; ++y)
            for (int x = 0; x < chromaWidth; ++x) {
                // One chroma sample covers 2x2 pixels, hence the steps of 2 in luma positions. Cb
                // and Cr go back side by side, undoing the split made above.
                const std::size_t pair = corrected.chromaOffset(patch->x + 2 * x, patch->y + 2 * y);
                corrected.bytes[pair] = bytes[patchWidth * patchHeight + y * chromaWidth + x];
                corrected.bytes[pair + 1] = bytes[patchWidth * patchHeight + chromaBytes + y * chromaWidth + x];
            }
    }
}

/// The original's pixels wherever the still came back unchanged, so that NV12 alone changes nothing.
int takeChanges(const sim::Nv12& before, const sim::Nv12& after, sim::Picture& picture)
{
    const sim::Picture converted = sim::toPicture(after);
    int changed = 0;
    // The loops follow the picture's own size, so a column or row added to make the still even is
    // neither compared nor counted.
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            // Chroma is shared by 2x2 pixels, so a change in one pair marks all the picture's
            // pixels under it as changed, even those with the same luma.
            const bool same = before.luma(x, y) == after.luma(x, y) && before.cb(x, y) == after.cb(x, y) &&
                              before.cr(x, y) == after.cr(x, y);
            if (same)
                continue;
            ++changed;
            for (int channel = 0; channel < 3; ++channel)
                picture.at(x, y, channel) = converted.at(x, y, channel);
        }
    return changed;
}

} // namespace

int main(int argc, char** argv)
{
    const std::optional<Options> options = parse(argc, argv);
    if (!options)
        return 2;
    // Face analysis logs to standard output, and only a session can turn that off.
    qv_face_session quiet{};
    qv_face_set_debug_level(&quiet, -1);
    std::optional<sim::Picture> picture = sim::loadPicture(options->in, 3);
    if (!picture) {
        std::fprintf(stderr, "fix-red-eyes: cannot read %s as JPEG or PNG\n", options->in.c_str());
        return 1;
    }
    // A still has even sides; an odd side gets a copy of its last column or row, which is not written out.
    sim::Nv12 still = sim::toNv12(sim::evenSided(*picture));
    // Starting from a copy lets correctAt write nothing but its patches; everything else then
    // compares as unchanged.
    sim::Nv12 corrected = still;
    if (options->eyes.empty()) {
        if (!correctThroughPipe(still, corrected))
            return 1;
    } else {
        correctAt(options->eyes, still, corrected);
    }
    // This call also puts the changes into the picture, so it must come before savePng. With 0
    // changes the output is still written, with the pixels as loaded.
    std::printf("%d pixels changed\n", takeChanges(still, corrected, *picture));
    if (!sim::savePng(options->out, *picture)) {
        std::fprintf(stderr, "fix-red-eyes: cannot write %s\n", options->out.c_str());
        return 1;
    }
    return 0;
}
