/*
 * Tests the parts of the face engine one by one, without a session: angles, bitmaps, the cascade
 * and its hit groups, the point detectors, and the tracker with its template and filter. Most
 * pictures come from a formula for each pixel or from noise with a fixed seed, so the right answer
 * can be worked out in the test itself. Fast code is held against a slow and plain version of the
 * same rule, or against a mirrored or shifted copy of its input. The log threshold outlasts the
 * call that sets it, so the test that captures a message raises it to 0 and then puts it back to
 * -1.
 */
#include "face/model/tables.h"
#include "face/src/bitmap_convert.h"
#include "face/src/block_patterns.h"
#include "face/src/cascade.h"
#include "face/src/face_template.h"
#include "face/src/face_tracker.h"
#include "face/src/hit_groups.h"
#include "face/src/kalman_filter.h"
#include "face/src/log.h"
#include "face/src/partial_rect.h"
#include "face/src/resample.h"
#include "sim/drawing/face.h"
#include "sim/support/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <numbers>
#include <string>

namespace qv::face {
namespace {

// Calls pixelAt once for each pixel, row by row from the top, which lets a function that draws
// random numbers give a repeatable picture. The result is cut to eight bits, so a fraction is
// dropped.
template <typename PixelAt>
BrvBitmap greyOf(Size size, PixelAt pixelAt)
{
    BrvBitmap bitmap(size);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            bitmap.row(y)[x] = static_cast<std::uint8_t>(pixelAt(x, y));
    return bitmap;
}

// Each call starts from the same seed, so equal arguments give equal pictures. Equal limits give a
// flat one.
BrvBitmap noise(Size size, int low, int high)
{
    sim::Random random(7);
    return greyOf(size, [&](int, int) { return random.integer(low, high); });
}

TEST(FaceGeometry, AnglesAgreeWithTheMathsLibraryAndTurnsRoundTrip)
{
    // The range goes beyond a full turn both ways, so wrapping is tested as well as the values.
    for (int degrees = -400; degrees <= 400; ++degrees) {
        const double radians = degrees * std::numbers::pi / 180;
        ASSERT_NEAR(cosQ16(degrees), 65536 * std::cos(radians), 1) << degrees;
        ASSERT_NEAR(sinQ16(degrees), 65536 * std::sin(radians), 1) << degrees;
        if (degrees % 5 == 0) {
            ASSERT_EQ(sinQ10(degrees), std::lround(1024 * std::sin(radians))) << degrees;
        }
        // The difference is normalised before the comparison because the angle that comes back may
        // be a full turn away: 400 degrees can return as 40, and the difference of -360 counts as
        // 0.
        ASSERT_LE(std::abs(normalisedAngle(atan2Degrees(sinQ16(degrees), cosQ16(degrees)) - degrees)), 1) << degrees;
    }
    EXPECT_EQ(atan2Degrees(-1, -1), -135);
    // Roll is measured from the vertical. Stretching only the width by 1.73 lengthens the sideways
    // part of a 45 degree line, and the arc tangent of 1.73 is about 60 degrees.
    EXPECT_NEAR(rescaledRoll(45, {100, 100}, {173, 100}), 60, 1);
    // Halves round up, so 44 gives no turn and 45 gives one, while -90 becomes three turns
    // forward. INT_MIN is there because negating it or subtracting from it would overflow; it is
    // 232 degrees modulo 360, which is nearest to three turns.
    for (const auto& [degrees, turns] : {std::pair{-90, 3}, {44, 0}, {45, 1}, {405, 1}, {-1, 0}, {INT_MIN, 3}})
        EXPECT_EQ(quarterTurnsOf(degrees), turns) << degrees;

    // A dot of 3 by 3 pixels around {60, 15}, off the centre in both directions, so that a turn
    // the wrong way or a swapped axis puts it elsewhere.
    const BrvBitmap dot = greyOf({80, 50}, [](int x, int y) { return std::abs(x - 60) < 2 && std::abs(y - 15) < 2; });
    for (const int roll : {0, 45, 90, -90, -135, 180, 225}) {
        BrvBitmap upright({80, 80});
        extractUpright(upright, dot, dot.size().centre(), roll);
        // Searches the rows as one run of bytes, which works because 80 pixels fill a row without
        // padding. It finds the first pixel of the dot, not its middle, and the tolerance of 3
        // below allows for that.
        const auto offset = static_cast<int>(std::find(upright.row(0), upright.row(80), 1) - upright.row(0));
        const Point back = boxInSource(Box::square({offset % 80, offset / 80}, 2), {80, 80}, {40, 25}, roll).centre();
        EXPECT_LE(std::hypot(back.x - 60, back.y - 15), 3) << roll;
    }
}

TEST(FaceBitmap, ConversionsKeepAColourThroughEveryFormat)
{
    setLogThreshold(-1);
    constexpr Size kSize{8, 3};
    BrvBitmap orange(kSize, Format::Bgr);
    for (int y = 0; y < kSize.height; ++y)
        for (int x = 0; x < kSize.width; ++x)
            std::copy_n(std::array<std::uint8_t, 3>{30, static_cast<std::uint8_t>(x < 4 ? 120 : 40), 220}.begin(), 3,
                        orange.row(y) + 3 * x);

    // Each route goes from BGR through two formats to RGB. Together they use planar, interleaved
    // and packed chroma, with U and V in either order.
    const std::vector<Format> routes[] = {{Format::Bgrx, Format::Bgrx},
                                          {Format::Nv12, Format::Yv12},
                                          {Format::I420, Format::Nv21},
                                          {Format::Y411, Format::Y411}};
    for (const std::vector<Format>& route : routes) {
        BrvBitmap first(kSize, route[0]), second(kSize, route[1]), rgb(kSize, Format::Rgbx),
            small({2, 1}, Format::Rgbx);
        ASSERT_EQ(convertBitmap(first, orange), Status::Ok);
        ASSERT_EQ(convertBitmap(second, first), Status::Ok);
        ASSERT_EQ(convertBitmap(rgb, second), Status::Ok);
        ASSERT_EQ(resizeBitmap(small, rgb), Status::Ok);
        // Each pixel of the small image stands for one half of the picture. Bytes 0 to 2 are red,
        // green and blue of the left half, and byte 5 is the green of the right half, the only
        // channel in which the halves differ.
        for (const auto& [byte, value] : {std::pair{0, 220}, {1, 120}, {2, 30}, {5, 40}}) {
            EXPECT_NEAR(small.row(0)[byte], value, 3) << std::hex << static_cast<int>(route[1]);
            // Byte 12 starts pixel 3, the last of the left colour, and 12 + 5 is the green of
            // pixel 4, the first of the right colour. The colours must not bleed across the edge.
            // Row 2 is the odd last row, which has no partner to share its chroma with.
            EXPECT_NEAR(rgb.row(2)[12 + byte], value, 3) << std::hex << static_cast<int>(route[1]);
        }
    }

    BrvBitmap grey(kSize), nv21(kSize, Format::Nv21), narrow({6, 3}, Format::Rgb), narrowY411({6, 3}, Format::Y411);
    ASSERT_EQ(convertBitmap(grey, orange), Status::Ok);
    // The weights add up to 256, so the shift by 8 divides by their sum: 35900 >> 8 is 140.
    EXPECT_EQ(grey.row(0)[0], (77 * 220 + 151 * 120 + 28 * 30) >> 8);
    ASSERT_EQ(convertBitmap(nv21, orange), Status::Ok);
    // The picture is three rows high, so row 3 is the first row of chroma, where NV21 puts V
    // before U.
    EXPECT_GT(nv21.row(3)[0], nv21.row(3)[1]) << "orange has much V and little U";
    // Six pixels take 18 bytes, and rows are padded to a multiple of four.
    EXPECT_EQ(narrow.stride(), 20);
    EXPECT_EQ(convertBitmap(narrowY411, narrow), Status::Failed);
    EXPECT_EQ(convertBitmap(grey, narrow), Status::Failed) << "a destination of another size";

    // The packed 4:1:1 converters take whole groups of four pixels, both ways, and say what would fit.
    BrvBitmap wide({642, 2}, Format::Rgb), wideY411({642, 2}, Format::Y411);
    setLogThreshold(0);
    // Goes through both directions with the same width, since the refusal and its message must not
    // depend on which side is packed.
    for (const auto& [to, from] : {std::pair{&wideY411, &wide}, {&wide, &wideY411}}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(convertBitmap(*to, *from), Status::Failed);
        EXPECT_NE(testing::internal::GetCapturedStdout().find("wrong width(642) -> width(640)"), std::string::npos);
    }
    setLogThreshold(-1);
    BrvBitmap even({640, 2}, Format::Rgb), evenY411({640, 2}, Format::Y411);
    EXPECT_EQ(convertBitmap(evenY411, even), Status::Ok);
    EXPECT_EQ(convertBitmap(even, evenY411), Status::Ok);
    EXPECT_EQ(convertBitmap(nv21, grey), Status::Unsupported);
}

TEST(FaceBitmap, NeverWritesToOrReadsBeyondBorrowedPixels)
{
    // Holds the 2000 luma bytes of the frame and nothing after them. Any read of the chroma that
    // NV12 would normally have goes past the end of the vector.
    std::vector<std::uint8_t> callers(1000 * 2, 7);
    BrvBitmap frame, work;
    frame.wrap(callers.data(), {1000, 2}, Format::Nv12);
    ASSERT_EQ(prepareWorkImage(work, frame), Status::Ok);
    // A frame that needs no reduction is borrowed, not copied, so the work image points at the
    // caller's memory from here on.
    EXPECT_EQ(work.row(0), callers.data());

    const BrvBitmap doubled = greyOf({2000, 4}, [](int x, int) { return x % 2 ? 0 : 99; });
    ASSERT_EQ(prepareWorkImage(work, doubled), Status::Ok);
    EXPECT_EQ(work.size(), (Size{1000, 2}));
    // Halving takes the pixels of even columns as they are: column 999 comes from column 1998,
    // which is 99. An average with its neighbour would give about 49.
    EXPECT_EQ(work.row(1)[999], 99);
    // The work image still pointed at these bytes when the reduced picture was made. It must have
    // taken memory of its own, or the caller's frame would be overwritten.
    EXPECT_EQ(std::count(callers.begin(), callers.end(), 7), 2000);

    std::vector<std::uint8_t> oneRow(2 * 1026, 5);
    frame.wrap(oneRow.data(), {1026, 1}, Format::Yuy2);
    ASSERT_EQ(prepareWorkImage(work, frame), Status::Ok);
    // A single row cannot be halved to nothing, so the height stays at 1 while the width goes from
    // 1026 to 513.
    EXPECT_EQ(work.size(), (Size{513, 1}));

    BrvBitmap tight({4, 2});
    // With a stride of 1996 the second row is the last four bytes of the vector. A copy of whole
    // strides would read past its end.
    frame.wrap(callers.data(), {4, 2}, Format::Grey, 1996);
    ASSERT_EQ(copyBitmap(tight, frame), Status::Ok);
    resampleRegion(tight, frame, {-2, 0, 2, 2});
    // The region starts two columns to the left of the frame. Those columns come out as 0 and the
    // next two show the frame's own pixels.
    EXPECT_EQ(std::vector(tight.row(1), tight.row(2)), (std::vector<std::uint8_t>{0, 0, 7, 7}));
}

TEST(FaceCascade, ScansAsThePlainDefinitionDoes)
{
    const Cascade& cascade = builtInCascade();
    ASSERT_EQ(cascadeTable().size(), sizeof cascade);
    // A place is the centre of a block of 3 by 3 pixels. The limits 1 and 21 keep the block
    // between 0 and 22, inside the window of 24.
    const auto offBorder = [](int place) { return place >= 1 && place <= 21; };
    ASSERT_TRUE(std::all_of(cascade.rows.begin(), cascade.rows.end(), offBorder));
    ASSERT_TRUE(std::all_of(cascade.columns.begin(), cascade.columns.end(), offBorder));
    const auto firstEight = [](const auto& table) { return std::vector<int>(table.begin(), table.begin() + 8); };
    EXPECT_EQ(firstEight(cascade.rows), (std::vector{8, 9, 8, 12, 4, 12, 4, 12}));
    EXPECT_EQ(firstEight(cascade.columns), (std::vector{15, 11, 6, 20, 8, 2, 14, 15}));
    EXPECT_EQ(firstEight(cascade.costs[0]), (std::vector{255, 234, 214, 193, 173, 255, 173, 255}));

    // Few grey levels, so that pixels often equal their block's mean.
    const BrvBitmap image = noise({61, 25}, 252, 255);
    // The definition that the scanner must agree with, worked out pixel by pixel. Each feature of
    // the stage turns its block into a code of nine bits, and the code picks a cost from the
    // feature's table.
    const auto stageCost = [&](int stage, int x, int y) {
        int cost = 0;
        for (int feature = kStageStarts[stage]; feature < kStageStarts[stage + 1]; ++feature) {
            const auto pixel = [&](int bit) {
                return image.row(y + cascade.rows[feature] - 1 + bit / 3)[x + cascade.columns[feature] - 1 + bit % 3];
            };
            // Starting at 1 makes the test below strict, since 9 * pixel >= sum + 1 means that the
            // pixel is above the mean. In a flat block of fives it is 45 against 46, so no bit is
            // set and the code is 0.
            int sum = 1, code = 0;
            for (int bit = 0; bit < 9; ++bit)
                sum += pixel(bit);
            for (int bit = 0; bit < 9; ++bit)
                code |= (9 * pixel(bit) >= sum) << bit;
            cost += cascade.costs[feature][code];
        }
        return cost;
    };
    // The first two limits are the costs of the window at x 5, so that window passes exactly at
    // the limit and the expected list cannot be empty. The other stages let everything through.
    const Thresholds lenient{stageCost(0, 5, 1), stageCost(1, 5, 1), INT_MAX, INT_MAX};
    std::vector<std::pair<int, int>> expected, scanned;
    for (int x = 0; x <= 61 - 24; ++x)
        if (stageCost(0, x, 1) <= lenient[0] && stageCost(1, x, 1) <= lenient[1])
            expected.emplace_back(x, stageCost(3, x, 1));
    WindowScanner scanner(cascade);
    scanner.load(image);
    // A window of 24 fits into 25 rows at two heights.
    EXPECT_EQ(scanner.rowCount(), 2);
    for (const WindowScanner::Hit& hit : scanner.scanRow(1, lenient))
        scanned.emplace_back(hit.x, hit.cost);
    EXPECT_EQ(scanned, expected);

    scanner.load(noise({30, 30}, 0, 0));
    EXPECT_TRUE(scanner.scanRow(0, std::span(kUprightThresholds).first(1)).empty()) << "a flat area must fail at once";
}

TEST(FaceCascade, GroupsHits)
{
    HitGroups groups;
    groups.add({0, 0, 40, 40}, 900, 100);
    groups.add({8, 0, 48, 40}, 900, 100);
    EXPECT_EQ(groups.begin()->box, (Box{0, 0, 40, 40})) << "only a lower cost moves the box";
    groups.add({8, 0, 48, 40}, 700, 300);
    // The cheaper hit pulls the box towards itself but not all the way: the left edge goes from 0
    // to 6, not to 8.
    EXPECT_EQ(groups.begin()->box, (Box{6, 0, 46, 40}));

    // Too far to join, but near enough to be absorbed: by the earlier group on a tie, else by the cheaper one.
    groups.add({30, 0, 70, 40}, 700, 300);
    EXPECT_EQ(groups.begin()->hits, 4);
    groups.add({30, 0, 70, 40}, 600, 400);
    // An absorbed group stays in the list with alive cleared, so code that walks the groups has to
    // check it. The winner takes over the four hits and adds its own.
    const HitGroup& winner = groups.end()[-1];
    EXPECT_TRUE(winner.alive && winner.hits == 5 && !groups.begin()->alive);
}

TEST(FacePoints, AMirroredDetectorAnswersAMirroredPatchAlike)
{
    const PointModel& model = builtInPointModel();
    for (const auto& [left, right] : {std::pair{FacePoint::LeftEye, FacePoint::RightEye},
                                      {FacePoint::LeftMouthCorner, FacePoint::RightMouthCorner}}) {
        const Size size = model[left].patch;
        const BrvBitmap patch = noise(size, 0, 255);
        BlockPatterns plain, mirrored;
        plain.compute(patch);
        // Reads the patch from its right edge, so column 0 gets the last column. The responses
        // must then be equal to the last bit, not merely close.
        mirrored.compute(greyOf(size, [&](int x, int y) { return patch.row(y)[size.width - 1 - x]; }));
        for (std::size_t stage = 0; stage < model[left].stages.size(); ++stage)
            EXPECT_EQ(plain.response(model[left].stages[stage], {}), mirrored.response(model[right].stages[stage], {}));
    }
    EXPECT_EQ(model[FacePoint::RightEye].range, (Box{85, 53, 104, 74}));
    // A table that ends too early must throw, not leave a model that is partly filled.
    EXPECT_ANY_THROW(PointModel(pointsTable().first(1000)));
}

TEST(FaceTracking, PiecesCoverAllButTheTrackedFacesWithinTheBudget)
{
    setLogThreshold(-1);
    constexpr Size kFrame{160, 120};
    const Box faces[] = {{0, 30, 50, 80}};
    for (const int budget : {300, 1000, 4000}) {
        Point progress;
        std::int64_t area = 0;
        PartialRect piece;
        // The progress carries the place reached from one call to the next, and the loop ends when
        // the outcome says that the frame is done. The limit on calls stops a search that makes no
        // headway.
        for (int calls = 0; piece.outcome == PartialRect::Outcome::MoreToCome; ++calls) {
            ASSERT_LT(calls, 100);
            piece = getPartialRect(kFrame, faces, progress, budget, 512);
            EXPECT_LE(scaledArea(piece.box, 512), budget + 60) << "by more than the rounding of one column";
            EXPECT_TRUE(intersection(piece.box, faces[0]).empty());
            area += piece.box.area();
        }
        // The frame has 19200 pixels and the tracked face covers 2500 of them. A gap makes the sum
        // too small and an overlap makes it too large.
        EXPECT_EQ(area, 160 * 120 - 50 * 50) << budget;
    }
    Point progress;
    // The two ends of the range: a budget too small for any piece, and a frame with nothing left
    // to search. They must be told apart, since only the second one completes the frame.
    EXPECT_EQ(getPartialRect(kFrame, {}, progress, 20, 512).outcome, PartialRect::Outcome::NothingFits);
    const Box everything[] = {{0, 0, 160, 120}};
    EXPECT_EQ(getPartialRect(kFrame, everything, progress, 4000, 512).outcome, PartialRect::Outcome::FrameCompleted);
}

TEST(FaceTracking, ConfirmsCandidatesAndKeepsTheListInOrderOfCentrality)
{
    sim::Picture picture(320, 240, 1, 120);
    const sim::DrawnFace outer{.centre = {60, 60}, .side = 64};
    const sim::DrawnFace central{.centre = {170, 130}, .side = 64};
    Faces found;
    for (const sim::DrawnFace& face : {outer, central}) {
        sim::drawFace(picture, face);
        found.add({Box::square({static_cast<int>(face.centre.x), static_cast<int>(face.centre.y)}, 64)});
    }
    found.add({Box{0, 180, 40, 220}}); // nothing there
    BrvBitmap grey;
    // The bitmap only borrows the pixels, so the picture has to outlive it.
    grey.wrap(picture.pixels.data(), {picture.width, picture.height});

    FaceClassifier classifier;
    FaceTracker tracker(classifier);
    tracker.addCandidates(found, kMaxFaces);
    tracker.doPartialDetection(grey, 0, true, kMaxFaces);
    Report report;
    tracker.report(report);
    // The candidate on the blank corner is gone, from the report and from the tracker's own list.
    ASSERT_EQ(report.faces.size(), 2);
    EXPECT_EQ(report.trackIds[0], 2) << "the more central face comes first";
    EXPECT_EQ(report.trackIds[1], 1);
    ASSERT_EQ(tracker.faces().size(), 2);
    EXPECT_EQ(tracker.faces()[0].id, 2) << "and is dealt with first on the next frame";
}

TEST(FaceTracking, MatchesAShiftedTemplateAndFiltersWithoutOverflow)
{
    // A spot that is brightest at its centre and fades with distance, from 250 to 125 at six
    // pixels. It has a single best match, and moving it by whole pixels gives exactly the same
    // values, hence the cost of 0 below.
    const auto blob = [](Point at) {
        return greyOf({48, 48}, [=](int x, int y) { return 250 / (1 + std::hypot(x - at.x, y - at.y) / 6); });
    };
    const FaceTemplate likeness(blob({24, 24}), {16, 16, 32, 32});
    for (const Point shift : {Point{0, 0}, Point{5, -2}, Point{-7, 6}, Point{0, 1}}) {
        const FaceTemplate::Match match = likeness.findIn(blob(Point{24, 24} + shift));
        EXPECT_EQ(match.shift, shift);
        EXPECT_EQ(match.cost, 0);
    }
    EXPECT_GE(likeness.findIn(noise({48, 48}, 0, 255)).cost, likeness.threshold());
    // The picture has 15 rows and the template 16, so there is no place to compare and the cost is
    // the highest there is.
    EXPECT_EQ(likeness.findIn(noise({48, 15}, 0, 255)).cost, INT_MAX);

    // The noise of a face of 1000 pixels, which moves 3 pixels a frame.
    constexpr int kNoise = 8000 * 8000 >> 7;
    // Positions are in sixteenths of a pixel, so 3 pixels a frame are 48. After 40 frames the true
    // place is 9920, and the filter may be off by a quarter of a pixel.
    KalmanFilter filter(8000);
    int position = 0;
    for (int frame = 1; frame <= 40; ++frame)
        position = filter.update(8000 + 48 * frame, 1, {kNoise >> 3, kNoise >> 3, kNoise});
    EXPECT_NEAR(position, 8000 + 48 * 40, 4);
    EXPECT_NEAR(filter.velocity(), 48, 2);
}

} // namespace
} // namespace qv::face
