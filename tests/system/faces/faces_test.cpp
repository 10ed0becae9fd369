// A face before the camera, through sensor, ISP and detector.
#include "sim/drawing/eye.h"
#include "sim/drawing/face.h"
#include "tests/system/loop/support.h"

#include <algorithm>
#include <fstream>

namespace sim {
namespace {

// Single bits that can be combined, as in kReport | kDraw; 0 asks for nothing.
enum FaceFlags : std::uint32_t { kSteer3A = 1, kReport = 2, kDraw = 4 };

// Starts from an even background so that the face is the one thing in the picture, unless the
// caller adds to the scene.
Scene portrait(Size size, const DrawnFace& face, std::uint8_t background)
{
    Picture picture(size.width, size.height, 3, background);
    drawFace(picture, face);
    return Scene::fromPicture(picture);
}

// Keeps the order in which the driver got the records, so an index counts reports since the log
// was last cleared.
std::vector<Record> faceReports(const CameraDriver& driver)
{
    std::vector<Record> reports = driver.returned();
    std::erase_if(reports, [](const Record& record) { return !record.is(set::kFace, 0); });
    return reports;
}

// The same frame before and after the preview pin, so a difference between the two is what the pin
// has drawn.
struct Preview {
    Nv12 delivered;
    FrameBytes shown;
};

/// Passes frames through the preview pin with the given request in force, and returns the last.
Preview watch(CameraRig& rig, std::uint32_t flags, int frames)
{
    rig.send(request::faces(flags));
    // Cleared once the request is sent, so reports from earlier settings don't count towards this
    // one.
    rig.driver().clearLog();
    Preview preview;
    for (int frame = 0; frame < frames; ++frame) {
        rig.step();
        preview.delivered = rig.driver().imaging.picture();
        preview.shown = bytesOf(rig.pin(CameraRig::kPreview).pass(makeSample(preview.delivered.bytes)).Get());
    }
    return preview;
}

TEST(Faces, AreReportedAndDrawnWhereTheyAre)
{
    const DrawnFace face{.centre = {190, 110}, .side = 100};
    CameraRig rig({.scene = portrait({320, 240}, face, 150), .fixedFocus = true});
    rig.start();
    rig.step(30);

    const Preview reported = watch(rig, kReport, 3);
    EXPECT_TRUE(reported.shown == reported.delivered.bytes);
    // One report for each of the three frames.
    ASSERT_EQ(faceReports(rig.driver()).size(), 3u);

    const Preview marked = watch(rig, kReport | kDraw, 3);
    // The third report belongs to the third frame, the one that watch() returned.
    const Record report = faceReports(rig.driver()).at(2);
    ASSERT_EQ(report.word(1), 1u) << "faces";
    // Word 1 is the number of faces; the first face's left, top, right and bottom follow from word
    // 2.
    const auto edge = [&](int index) { return static_cast<int>(report.word(2 + index)); };
    const RECT box{edge(0), edge(1), edge(2), edge(3)};
    EXPECT_NEAR((box.left + box.right) / 2.0, face.centre.x, 0.1 * face.side);
    EXPECT_NEAR((box.top + box.bottom) / 2.0, face.centre.y, 0.1 * face.side);
    EXPECT_NEAR(box.right - box.left, face.side, 0.2 * face.side);

    Nv12 expected = marked.delivered;
    // Clearing the lowest bit rounds down to even numbers, 141 to 140, because a chroma pair in
    // NV12 covers two by two pixels.
    const int left = box.left & ~1, top = box.top & ~1, right = box.right & ~1, bottom = box.bottom & ~1;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            // Leaves the inside alone and paints a border two pixels wide. With left at 140,
            // columns 140 and 141 are painted and 142 is not.
            if (std::min({x - left, right - 1 - x, y - top, bottom - 1 - y}) >= 2)
                continue;
            expected.bytes[y * expected.width + x] = 195;
            expected.bytes[expected.chromaOffset(x, y)] = 150;
            expected.bytes[expected.chromaOffset(x, y) + 1] = 124;
        }
    }
    EXPECT_TRUE(marked.shown == expected.bytes);

    // The earlier drawing and reporting must not linger once the request is 0.
    const Preview ignored = watch(rig, 0, 1);
    EXPECT_TRUE(ignored.shown == ignored.delivered.bytes);
    EXPECT_TRUE(faceReports(rig.driver()).empty());
    expectCleanEnd(rig);
}

TEST(Faces, OneBesideAWindowIsBrightenedWhileItSteers3A)
{
    const DrawnFace face{.centre = {250, 110}, .side = 90};
    const Surface window{.colour = {8, 8, 8}};
    CameraRig rig({.scene = portrait({320, 240}, face, 150).fill({.right = 0.58}, window), .fixedFocus = true});
    rig.start();
    constexpr int kSettlingFrames = 80;
    // The exposure reached before any face request is the reference for all three comparisons
    // below.
    const double usual = rig.step(kSettlingFrames).registers.totalExposure();
    // Measures in stops after the loop has settled again: 0 is unchanged, and 1 is twice the
    // exposure.
    const auto stopsWith = [&](std::uint32_t flags) {
        watch(rig, flags, 2);
        return std::log2(rig.step(kSettlingFrames).registers.totalExposure() / usual);
    };

    EXPECT_NEAR(stopsWith(kReport), 0, 0.1);
    EXPECT_EQ(faceReports(rig.driver()).at(1).word(1), 1u) << "it is seen all the same";
    // The face must more than double the exposure, against a bright window that fills 58 percent
    // of the width.
    EXPECT_GT(stopsWith(kSteer3A), 1);
    EXPECT_TRUE(faceReports(rig.driver()).empty());
    // Steering ends with the request, and the exposure finds its way back.
    EXPECT_NEAR(stopsWith(0), 0, 0.15);
    expectCleanEnd(rig);
}

// The loader wants a path, so the bytes take a detour through a file. That file is removed before
// value() can throw on a picture that didn't decode.
Picture decode(const FrameBytes& jpeg)
{
    const std::string path = testing::TempDir() + "red_eyes_" + std::to_string(GetCurrentProcessId()) + ".jpg";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), std::ssize(jpeg));
    const std::optional<Picture> picture = loadPicture(path, 3);
    std::remove(path.c_str());
    return picture.value();
}

/// By how many levels red exceeds green around a place.
double redness(const Picture& picture, DrawnFace::Place place)
{
    int sum = 0;
    for (int y = static_cast<int>(place.y) - 2; y <= static_cast<int>(place.y) + 2; ++y)
        for (int x = static_cast<int>(place.x) - 2; x <= static_cast<int>(place.x) + 2; ++x)
            sum += picture.at(x, y, 0) - picture.at(x, y, 1);
    // Five rows of five pixels; the place must lie at least two pixels inside the picture.
    return sum / 25.0;
}

TEST(Faces, LoseTheirRedEyesInAStillOnRequest)
{
    constexpr Size kStill{480, 360};
    const DrawnFace face{.centre = {240, 170}, .side = 220, .pupil = DrawnEye::kRedPupil, .pupilShare = 0.7f};
    CameraRig rig({.scene = portrait(kStill, face, 150), .still = kStill, .stillPitch = 512});
    rig.start();
    rig.step(40);

    // Taken before the request is sent, as the correction would otherwise apply to this still as
    // well.
    const Picture plain = decode(rig.takeStill().jpeg);
    rig.send(request::value(set::kRedEye, 1));
    const Picture corrected = decode(rig.takeStill().jpeg);
    for (const DrawnFace::Place eye : {face.leftEye(), face.rightEye()}) {
        // Makes sure that there is something to correct; without it a still with no red at all
        // would pass.
        EXPECT_GT(redness(plain, eye), 70);
        EXPECT_LT(redness(corrected, eye), 25);
    }
    // The mouth must keep its colour, so the correction may not simply take red out of the whole
    // face.
    EXPECT_NEAR(redness(corrected, face.mouth()), redness(plain, face.mouth()), 5);
    expectCleanEnd(rig);
}

} // namespace
} // namespace sim
