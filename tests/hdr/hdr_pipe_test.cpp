/*
 * Drives an HDR merge of three frames through a simulated image processor, then checks on their
 * own the warp grids, level tables and gains that the host computes for it. A Capture makes the
 * frames from a list of shots and runs the pipe over them; afterwards its isp holds the recorded
 * runs, whose parameter words the block helpers read by byte offset. Frame 1 is the reference,
 * while frames 0 and 2 are registered to it and warped, or give way to it if that is refused. A
 * run can write into the frames, so pixels needed for comparison are copied beforehand.
 */
#include "tests/hdr/capture.h"

#include "ipf/hdr/exposure_table.h"
#include "ipf/hdr/warp_grid.h"
#include "sim/support/random.h"

#include <cstring>
#include <limits>

namespace qv::test {
namespace {

using namespace hdr;
using Programs = std::vector<int>;
using Words = std::vector<std::uint32_t>;
using Run = sim::Accelerator::Run;

// Four multires runs, two warps, then deghost, fusion and postproc. The parameter block test
// indexes the recorded runs by these positions, so a change of order here moves its indices too.
const Programs kWholeChain = {3, 3, 3, 3, 4, 4, 1, 2, 5};

// Transforms are stored row by row, which puts the translation at indices 2 and 5.
Transform shift(double x, double y)
{
    return {1, 0, x, 0, 1, y, 0, 0, 1};
}

// The offset is in bytes and the count in words: offset 0x0C with count 7 reads words 3 to 9. The
// block must reach that far, as nothing here checks its length.
Words wordsAt(const Run& run, int offset, int count)
{
    return {run.parameters.begin() + offset / 4, run.parameters.begin() + offset / 4 + count};
}

TEST(HdrPipe, UndoesAShake)
{
    for (const int width : {320, 330}) {
        SCOPED_TRACE(width);
        const Shots shaken = {{{0.25, 5, -3, 0.3}, {1}, {4, -6.5, 2.25, -0.2}}};
        const auto picture = [&](const Shots& shots, bool warps) {
            Capture capture(width, 200, shots);
            // A disabled warp still counts as started, since the whole chain is expected below
            // either way. The picture then shows what the shake does when nothing undoes it.
            if (!warps)
                capture.isp.disable(sim::HdrProgram::Warp);
            // Taken before the run, so that the comparison after it proves the reference frame was
            // left unwritten.
            const Pixels reference = pixelsOf(capture.frames[1]);
            EXPECT_EQ(capture.run(), QV_OK);
            EXPECT_EQ(capture.isp.startedPrograms(), kWholeChain);
            EXPECT_TRUE(pixelsOf(capture.frames[1]) == reference);
            return pixelsOf(capture.output);
        };
        // The steady picture is the yardstick for both shaken ones. If the unwarped result is 8
        // levels away from it on average, the warped one must be less than 2 away.
        const Pixels steady = picture(kSteadyShots, false);
        EXPECT_LT(sim::meanDifference(picture(shaken, true), steady),
                  sim::meanDifference(picture(shaken, false), steady) / 4);
    }
}

TEST(HdrPipe, FramesThatCannotBeWarpedGiveWayToTheReference)
{
    // The warp's margin is 3.9% of a side, here 6.24 of 160 columns, so a shift of 7 is refused.
    // One warp drops out of the chain and frame 2 is overwritten with the reference, while frame 0
    // keeps its own content.
    Capture one(160, 120, {{{0.25}, {1}, {4, 7, 0}}});
    const Pixels reference = pixelsOf(one.frames[1]);
    EXPECT_EQ(one.run(), QV_OK);
    EXPECT_EQ(one.isp.startedPrograms(), (Programs{3, 3, 3, 3, 4, 1, 2, 5}));
    EXPECT_TRUE(pixelsOf(one.frames[2]) == reference);
    EXPECT_FALSE(pixelsOf(one.frames[0]) == reference);

    // Now frame 0 is refused as well: 6 rows exceed 3.9% of 120, which is 4.68. With no frame left
    // to merge, the chain stops after multires and the output is the reference. The pixels saved
    // from the first capture still serve, because both captures make the same middle shot at the
    // same size.
    Capture both(160, 120, {{{0.25, 0, -6}, {1}, {4, 7, 0}}});
    EXPECT_EQ(both.run(), QV_OK);
    EXPECT_EQ(both.isp.startedPrograms(), (Programs{3, 3, 3, 3}));
    EXPECT_TRUE(pixelsOf(both.output) == reference);

    // Too small to register, and with nowhere to put the reference.
    Capture unreachable(64, 64);
    // A missing output address passes the argument checks, unlike a missing address on an input
    // frame, so the failure comes later and has the general status.
    unreachable.output.user_address = nullptr;
    EXPECT_EQ(unreachable.run(), QV_ERR_GENERAL);
}

TEST(HdrPipe, FlatTinyAndVeryWideFramesFinish)
{
    // The last width is two pixels beyond the 8064 for which the WarpGrid test below still gets a
    // usable grid.
    for (const auto& [width, height] : {std::pair{160, 120}, {64, 2}, {4096, 2}, {8066, 80}}) {
        SCOPED_TRACE(width);
        Capture capture(width, height);
        for (const qv_ipf_device_frame& frame : capture.frames)
            std::memset(frame.user_address, 90, frame.size);
        EXPECT_EQ(capture.run(), QV_OK);
        EXPECT_TRUE(pixelsOf(capture.output) == Pixels(capture.output.size, 90));
        // Flat frames give the same picture whether they are merged or the reference is copied, so
        // only the number of runs tells the two paths apart: nine for the whole chain, four when
        // it ends after multires.
        EXPECT_EQ(capture.isp.runs().size(), width == 160 ? 9U : 4U);
    }
}

TEST(HdrPipeSweep, EveryDeclaredExtentLiesInItsBufferAtAnySize)
{
    // A fixed seed keeps the sizes the same from one execution to the next, so a failing size can
    // be reproduced.
    sim::Random random(3);
    for (int round = 0; round < 20; ++round) {
        // Rounds alternate between wide and tall: even ones reach 1200 by 200, odd ones 200 by
        // 1200. At the smallest width, 96, the sideways margin is 3.7 pixels, so the shift of 2.3
        // must still be warped and the whole chain is expected.
        const int width = 2 * random.integer(48, round % 2 ? 100 : 600);
        const int height = 2 * random.integer(48, round % 2 ? 600 : 100);
        SCOPED_TRACE(testing::Message() << width << "x" << height);
        Capture capture(width, height, {{{0.25, -2.3, -1.7}, {1}, {4, 2.3, 0}}});
        EXPECT_EQ(capture.run(), QV_OK);
        EXPECT_EQ(capture.isp.startedPrograms(), kWholeChain);
    }
}

TEST(HdrPipe, EveryFailingDeviceCallIsReportedAndLeaksNothing)
{
    // The undisturbed run supplies the number of device calls. Each call is then made to fail
    // once, in a new capture, so that no state carries over from one failure to the next.
    Capture clean(96, 80);
    ASSERT_EQ(clean.run(), QV_OK);
    int reported = 0;
    for (int call = 1; call <= clean.isp.callCount(); ++call) {
        SCOPED_TRACE(call);
        Capture capture(96, 80);
        capture.isp.failCall(call);
        const qv_status status = capture.run();
        EXPECT_TRUE(status == QV_OK || status == QV_ERR_GENERAL);
        // Success may be reported despite the failed call, but only if every stage still ran; a
        // silently shortened chain is an error.
        EXPECT_TRUE(status != QV_OK || capture.isp.startedPrograms() == kWholeChain);
        reported += status != QV_OK;
    }
    // Only a refused release of a buffer goes unreported: multires has 3, warp 10, deghost 4, fusion 8, postproc 3.
    EXPECT_EQ(clean.isp.callCount() - reported, 4 * 3 + 2 * 10 + 4 + 8 + 3);
}

TEST(HdrPipe, RefusesFramesThatTheStagesCannotTake)
{
    // Each entry spoils one field of an otherwise valid 160x120 capture. A stride of 192 is
    // refused although it is longer than a row.
    const std::function<void(Capture&)> spoilers[] = {
        [](Capture& capture) { capture.frames[2].frame.height = 118; },
        [](Capture& capture) { capture.output.frame.width = 158; },
        [](Capture& capture) { capture.frames[0].frame.stride = 192; },
        [](Capture& capture) { capture.frames[1].frame.stride = -160; },
        [](Capture& capture) { capture.output.frame.stride = 192; },
        [](Capture& capture) { --capture.frames[0].size; },
        [](Capture& capture) { --capture.frames[2].frame.size; },
        [](Capture& capture) { --capture.output.size; },
        [](Capture& capture) { capture.frames[0].user_address = nullptr; },
        [](Capture& capture) { capture.inputs[1] = nullptr; },
    };
    for (const auto& spoil : spoilers) {
        Capture capture(160, 120);
        spoil(capture);
        // The lambdas have no names, so the position in the array identifies the one that failed.
        EXPECT_EQ(capture.run(), QV_ERR_ARGUMENT) << &spoil - spoilers;
        // Refusal has to come before the first device call, leaving nothing on the device to undo.
        EXPECT_EQ(capture.isp.callCount(), 0);
    }
    // The first two sizes are odd. The other two are even and are refused for their width, as
    // heights of 120 and 2 are accepted elsewhere in these tests.
    for (const auto& [width, height] : {std::pair{161, 120}, {160, 121}, {34, 120}, {16386, 2}})
        EXPECT_EQ(Capture(width, height).run(), QV_ERR_ARGUMENT) << width << "x" << height;

    Capture missing(160, 120);
    missing.frames[2].frame.data = nullptr;
    EXPECT_EQ(missing.run(), 4);
}

TEST(HdrPipe, AnotherPipeDoesNotDisturbItsTables)
{
    Capture capture(160, 120);
    qv_ipf_hdr_pipe* const pipe = capture.create();
    qv_ipf_pipe* other = nullptr;
    // The second pipe has to be created between create and finish, and to live until finish
    // returns, so that both exist while the first one runs.
    ASSERT_EQ(qv_ipf_pipe_create("redeye-pipe", 3, &other, nullptr, nullptr, nullptr), QV_OK);
    EXPECT_EQ(capture.finish(pipe), QV_OK);
    EXPECT_EQ(capture.isp.startedPrograms(), kWholeChain);
    qv_ipf_pipe_destroy(other);
}

// Counts in the block halve rounding up, as in 135, 68, 34 and 15, 8, 4, whereas the level sizes
// halve rounding down: the last level has 67 rows, not 68.
void expectMultiresBlock(const Run& run, std::uint32_t frame)
{
    const std::uint32_t base = run.word(0x11C);
    const std::uint32_t level1 = base + 1920 * 1080;
    EXPECT_EQ(wordsAt(run, 0x0C, 7), (Words{0, 5, 1, 1, 0, 0, 0}));
    EXPECT_EQ(wordsAt(run, 0x40, 16), (Words{540, 270, 135, 68, 34, 0, 30, 15, 8, 4, 2, 0, 1920, 1080, 1920, frame}));
    // Every level has the rows of level 0, as registration reads them.
    EXPECT_EQ(wordsAt(run, 0x110, 12),
              (Words{1920, 1080, 1920, base, 960, 540, 1920, level1, 480, 270, 1920, level1 + 960}));
    // Level 2 lies to the right of level 1, 960 bytes along the same rows, and levels 3 and 4 are
    // stacked below it. Their 270 + 135 + 67 = 472 rows fit beside the 540 of level 1.
    const std::uint32_t level3 = level1 + 960 + 1920 * 270;
    EXPECT_EQ(wordsAt(run, 0x140, 9), (Words{240, 135, 1920, level3, 120, 67, 1920, level3 + 1920 * 135, 0}));
}

// Cells are 64 pixels wide and 32 high, so 1920x1080 takes 30 by 34 of them, the height being
// rounded up to 1088. The output adds borders of 128 columns and 64 rows on both sides: 1920 + 256
// = 2176 and 1088 + 128 = 1216.
void expectWarpBlock(const Run& run, std::uint32_t frame)
{
    EXPECT_EQ(wordsAt(run, 0x0C, 8), (Words{1, 2, 30 * 34, 30, 34, 128, 64, 5}));
    EXPECT_EQ(wordsAt(run, 0x2C, 8), (Words{1920, 1080, 1920, 0, 3110400, frame, frame + 2073600, 0}));
    EXPECT_EQ(wordsAt(run, 0x16C, 5), (Words{2176, 1216, 2176, 0, 2176 * 1216 * 3 / 2}));
    // The parentheses matter: this is two copies of one address, where braces would make a list
    // that starts with the number 2.
    EXPECT_EQ(wordsAt(run, 0x1C4, 2), Words(2, run.word(0x1C0) + 2073600));
    // Grid points, one more each way than the 30 by 34 cells between them.
    EXPECT_EQ(wordsAt(run, 0x2CC, 2), (Words{31, 35}));
    EXPECT_EQ(wordsAt(run, 0x2DC, 8), (Words{34, 0, 0, 10, 10, 10, 10, 0}));
    EXPECT_EQ(wordsAt(run, 0x30C, 8), (Words{34, 0, 0, 10, 10, 10, 10, 0}));
}

void expectDeghostBlock(const Run& run)
{
    // Both areas described at 0x88 lie in the buffer that starts at this address. The one 576 rows
    // high starts at row 0 and the one 540 rows high at row 504, so they share rows 504 to 575;
    // the second ends at row 1044 of 1080.
    const std::uint32_t map = run.word(0xB4);
    EXPECT_EQ(wordsAt(run, 0x0C, 13), (Words{540, 1, 30, 15, 64, 135, 15, 9, 15, 56, 540, 1, 30}));
    EXPECT_EQ(wordsAt(run, 0x40, 6), (Words{0, 0, 0, 255, 255, 255}));
    EXPECT_EQ(wordsAt(run, 0x88, 11),
              (Words{960, 540, 1920, map + 504 * 1920, 1440, 576, 1920, map, 1920, 1080, 1920}));
}

void expectFusionBlock(const Run& run)
{
    // 68 rows of 8 tiles make 544. The factors 67 and 7 in the transfer addresses below therefore
    // stand for the last row and the last column.
    EXPECT_EQ(wordsAt(run, 0x0C, 13), (Words{68, 8, 544, 2, 1, 2, 0, 0, 0, 1, 3, 1, 10}));
    EXPECT_EQ(wordsAt(run, 0x40, 15), (Words{4, 2, 1, 0, 0, 0, 0, 2, 63, 128, 7, 1, 1, 0, 38}));
    EXPECT_EQ(run.word(0xCC), 4U);

    constexpr std::uint32_t kPlane = 192 * 256;
    const std::uint32_t levels = run.word(0x264);
    // The bases start 64 lines of 256 bytes into the first plane. The addresses below count whole
    // planes from either start, so the two must not be mixed up.
    const std::uint32_t bases = levels + 64 * 256;
    EXPECT_EQ(wordsAt(run, 0x1E0, 8),
              (Words{128, 128, 256, 0, 0, bases + 3 * kPlane, bases + 4 * kPlane, bases + 5 * kPlane}));
    EXPECT_EQ(wordsAt(run, 0x2D0, 4), (Words{128, 192, 256, levels + 11 * kPlane}));
    EXPECT_EQ(wordsAt(run, 0x1B0, 3), (Words{4096, 1632, 4096}));

    // Kind, flag, lines, address, span and tile bytes of one transfer from each group.
    const std::pair<int, Words> transfers[] = {
        {3, {1, 1, 60, run.word(0x104) + 1920 * 1080, 1920 * 8, 256}},
        {6, {0, 1, 120, run.word(0x13C), 1920 * 16, 256}},
        {12, {3, 0, 60, run.word(0x194) + 1088 * 3072, 2048 * 12, 256}},
        {14, {6, 0, 120, run.word(0x1BC), 2048 * 48, 512}},
        {15, {4, 0, 12, bases, 256, 32}},
        {23, {5, 1, 0, bases + 5 * kPlane, 256 * 64, 256}},
        {32, {7, 0, 0, levels + 4 * kPlane, 256 * 96, 256}},
        {49, {7, 1, 0, levels + 10 * kPlane + 256 * 96, 256 * 96, 256}},
        {57, {5, 0, 0, bases + 14 * kPlane + 256 * 64, 256 * 64, 256}},
        {60, {2, 1, 96, run.word(0x174) + 67 * 2048 * 24 + 7 * 256, 2048 * 24, 256}},
        {64, {6, 1, 96, run.word(0x1AC) + 67 * 2048 * 48 + 7 * 512, 2048 * 48, 512}},
        {66, {4, 1, 1, bases + 12 * kPlane + 67 * 256 + 7 * 32, 256, 32}},
        {69, {5, 0, 4, run.word(0x314) + 67 * 2048 + 7 * 64, 2048, 64}},
        {70, {1, 0, 2, run.word(0x314) + 512 * 272 + 67 * 1024 + 7 * 64, 1024, 64}},
        {72, {7, 0, 96, run.word(0x334) + 1920 * 1080 + 67 * 1920 * 8 + 1792, 1920 * 8, 256}},
        {73, {0, 0, 0, 0, 0, 0}},
    };
    // A transfer record takes 36 bytes, nine words: transfer 3 starts at 0x340 + 108 = 0x3AC. The
    // record at index 73 must be all zero, so the last one filled is 72.
    for (const auto& [index, words] : transfers) {
        EXPECT_EQ(wordsAt(run, 0x340 + 36 * index, 9),
                  (Words{words[0], words[1], 0, 0, words[2], words[3], words[4], words[5], 0}))
            << "transfer " << index;
    }
}

void expectPostprocBlock(const Run& run, std::uint32_t output)
{
    EXPECT_EQ(wordsAt(run, 0x0C, 14), (Words{0, 1, 1, 270, 270, 540, 30, 136, 8, 5, 1635, 1156, 1632, 1152}));
    EXPECT_EQ(wordsAt(run, 0x44, 8), (Words{1920, 1080, 1920, 0, 3110400, output, output + 2073600, 0}));
    EXPECT_EQ(wordsAt(run, 0x64, 5), (Words{512, 272, 512, 0, 208896}));
    EXPECT_EQ(wordsAt(run, 0x84, 5), (Words{320, 240, 320, 0, 115200}));
    // The tables are bytes, so this joins two of them, low byte first: 154 + 1 * 256 = 410.
    EXPECT_EQ(run.tables[16384 + 256 + 4] | run.tables[16384 + 256 + 5] << 8, 410);
}

TEST(HdrPipe, ParameterBlocksHoldTheWordsThatTheFirmwareReads)
{
    Capture capture(1920, 1080);
    ASSERT_EQ(capture.run(), QV_OK);
    // This must hold before the runs are indexed: with a shorter chain, the indices below would
    // name other stages or lie past the end.
    ASSERT_EQ(capture.isp.startedPrograms(), kWholeChain);
    const auto& runs = capture.isp.runs();
    expectMultiresBlock(runs[3], capture.frames[1].device_address);
    expectWarpBlock(runs[5], capture.frames[2].device_address);
    expectDeghostBlock(runs[6]);
    expectFusionBlock(runs[7]);
    expectPostprocBlock(runs[8], capture.output.device_address);

    // The borders above and to the right grow by the shift.
    Capture shaken(320, 200, {{{0.25}, {1}, {4, 7.5, -4.5}}});
    ASSERT_EQ(shaken.run(), QV_OK);
    // These are the four border words of the group at 0x2DC, with the one above first and the one
    // to the right last. From 10 each, 4.5 rows add 6 and 7.5 columns add 8.
    EXPECT_EQ(wordsAt(shaken.isp.runs().at(5), 0x2E8, 4), (Words{16, 10, 10, 18}));

    // Wide enough for seven levels, two stripes and a partial third coarse tile.
    Capture wide(5250, 80);
    ASSERT_EQ(wide.run(), QV_OK);
    EXPECT_EQ(wide.isp.runs().at(0).word(0x10), 6U);
    // The stride is padded from 5250 to 5280, but the size is that of the unpadded frame: 5250 *
    // 80 * 3 / 2 = 630000.
    EXPECT_EQ(wordsAt(wide.isp.runs().at(4), 0x2C, 5), (Words{5250, 80, 5280, 0, 630000}));
    // Half the rows, counted once for each stripe: 80 / 2 * 2 = 80. The frame of 1920x1080 gave
    // 540 with a single stripe.
    EXPECT_EQ(wordsAt(wide.isp.runs().at(6), 0x0C, 2), (Words{80, 2}));
    EXPECT_EQ(wordsAt(wide.isp.runs().at(7), 0x18, 6), (Words{1, 3, 3, 1, 15, 1}));
    EXPECT_EQ(wordsAt(wide.isp.runs().at(7), 0x5C, 6), (Words{3, 1, 130, 15, 1, 0}));
}

TEST(WarpGrid, AcceptsOnlyWhatTheProgramCanApply)
{
    const WarpCanvas canvas(packed(1920, 1080));
    const qv_hdr_warp_grid resting = buildWarpGrid(canvas, kIdentity);
    // Coordinates have ten fraction bits and include the border: 128 * 1024 across and 64 * 1024
    // down. Rows of the grid are 128 entries apart however many are used, so index 34 * 128 + 30
    // is the last of 31 by 35 points, 34 * 32 = 1088 rows below the first.
    EXPECT_EQ(resting.x[0], 131072);
    EXPECT_EQ(resting.y[0], 65536);
    EXPECT_EQ(resting.y[34 * 128 + 30], (64 + 1088) * 1024);

    // The limits are 0.039 * 1920 = 74.9 columns either way, 42.1 rows upwards and 39.1 downwards.
    // In the last case the top corners go down 41 rows, more than the plain shift that is refused,
    // yet it passes, since its bottom corners move up by about 35.
    const std::pair<Transform, bool> cases[] = {
        {shift(74, -42), true},
        {shift(-74, 39), true},
        {shift(75, 0), false},
        {shift(-75, 0), false},
        {shift(0, 40), false},
        {Transform{}, false},
        {{1, 0, 0, 0, 0.93, 41, 0, 0, 1}, true},
    };
    for (const auto& [transform, usable] : cases)
        EXPECT_EQ(buildWarpGrid(canvas, transform).usable, usable) << transform[2] << " " << transform[5];

    // What the margins allow, as a share of the frame's side: three rows less downwards.
    const auto moved = [&](const Transform& transform) {
        const CornerShift corner = largestCornerShift(canvas, transform);
        return std::pair(corner.moved, corner.allowed);
    };
    EXPECT_NEAR(moved(shift(74, -30)).first, 74.0 / 1920, 1e-6);
    EXPECT_NEAR(moved(shift(0, -42.5)).first, 42.5 / 1080, 1e-6);
    EXPECT_NEAR(moved(shift(0, 40)).first, 40.0 / 1080, 1e-6);
    EXPECT_NEAR(moved(shift(0, 40)).second, (0.039 * 1080 - 3) / 1080, 1e-6);
    EXPECT_GT(moved(shift(-75, 0)).first, moved(shift(-75, 0)).second);
    // An all-zero matrix has no finite image of a corner. An infinite shift exceeds whatever
    // margin it is compared with, so no special case is needed to refuse it.
    EXPECT_EQ(moved(Transform{}).first, std::numeric_limits<double>::infinity());

    // On a narrow, tall frame a shear can keep the corners in place and still span too many rows.
    const WarpCanvas tall(packed(128, 2048));
    // The corners move at most 0.25 * 128 = 32 of 2048 rows, well inside the margin, so the row
    // span decides: 47 is within the 48 that can be held, and the steeper shear is not.
    EXPECT_EQ(buildWarpGrid(tall, {1, 0, 0, 0.2, 1, 0, 0, 0, 1}).rowSpan, 47U);
    EXPECT_FALSE(buildWarpGrid(tall, {1, 0, 0, 0.25, 1, 0, 0, 0, 1}).usable);
    EXPECT_TRUE(buildWarpGrid(WarpCanvas(packed(8064, 80)), kIdentity).usable);
}

TEST(HdrState, LevelsAndAnchors)
{
    // The longer side over 64, as a power of two rounded up and capped at 6: 66 needs 1, 2048
    // needs 5 and 2050 needs 6, while 8000 would need 7. A negative count marks a frame too small
    // for the pyramid.
    for (const auto& [side, levels] : {std::pair{32U, -1}, {64U, 0}, {66U, 1}, {2048U, 5}, {2050U, 6}, {8000U, 6}})
        EXPECT_EQ(pyramidLevelCount(packed(2, side)), levels) << side;
    EXPECT_EQ(pyramidLevels(initialState(packed(1920, 1080)).alignment), (std::array{4, 4, 5, 4}));

    const qv_hdr_align_params plain = {.registers = true};
    const qv_hdr_align_params matched = {.registers = true, .matchMode = kMatchOnPoints};
    const qv_hdr_align_params reference = {.isReference = true};
    // The records come in by value, so the indices written here don't reach the templates above.
    // Indices from the number of records upwards denote additional tables: 3 for three records,
    // and 6, 7 and 8 for six. With two references every anchor stays 0.
    const auto anchors = [](std::vector<qv_hdr_align_params> records) {
        assignTableIndices(records);
        Programs indices;
        for (const qv_hdr_align_params& record : records)
            indices.push_back(record.anchor);
        return indices;
    };
    EXPECT_EQ(anchors({plain, reference, matched}), (Programs{1, 1, 3}));
    EXPECT_EQ(anchors({matched, matched, reference, plain, matched, plain}), (Programs{2, 6, 2, 7, 8, 7}));
    EXPECT_EQ(anchors({plain, reference, reference}), (Programs{0, 0, 0}));
}

// Treats the levels as a frame one row high. Counting has to come first, because accumulating
// turns the counts into the mapping.
qv_hdr_exposure_table tableOf(const Pixels& row)
{
    qv_hdr_exposure_table table{};
    countLevels(row.data(), packed(static_cast<std::uint32_t>(row.size()), 1), table);
    accumulateLevels(table);
    return table;
}

TEST(ExposureTable, CountsAccumulatesAndTrims)
{
    // The mapping is the share of samples at or below a level, times 255 and rounded down: one in
    // four gives 63.75, so 63, and three in four give 191.
    const qv_hdr_exposure_table quarters = tableOf({10, 20, 20, 255});
    EXPECT_EQ((Programs{quarters.mapping[9], quarters.mapping[10], quarters.mapping[254], quarters.mapping[255]}),
              (Programs{0, 63, 191, 255}));

    qv_hdr_exposure_table half{};
    // Four rows of four pixels with a stride of five. Half sampling takes every second pixel of
    // every second row, here 1, 2, 3 and 3; the nines mark what it must skip, including the fifth
    // byte of a row.
    const Pixels image = {1, 9, 2, 9, 9, 9, 9, 9, 9, 9, 3, 9, 3, 9, 9, 9, 9, 9, 9, 9};
    ASSERT_TRUE(countLevels(image.data(), {4, 4, 5}, half, Sampling::Half));
    EXPECT_EQ((Programs{half.sampleCount, half.histogram[1], half.histogram[3], half.histogram[9]}),
              (Programs{4, 1, 2, 0}));

    LevelCounts bright = tableOf({3, 100, 200, 251, 255, 255}).histogram;
    LevelCounts normal = tableOf({0, 50, 90, 120, 120, 252}).histogram;
    // Both images lose equally many samples at each end, one below and three above, and these move
    // to the level just inside: 251, 255 and 255 become 250 in the bright one, while 120, 120 and
    // 252 become 119 in the normal one. The band is what remains of the bright one.
    const LevelRange band = trimTails(bright, normal, {2, 250});
    EXPECT_EQ(bright, tableOf({4, 100, 200, 250, 250, 250}).histogram);
    EXPECT_EQ(normal, tableOf({1, 50, 90, 119, 119, 119}).histogram);
    EXPECT_EQ((Programs{band.low, band.high}), (Programs{4, 250}));
}

TEST(ExposureTable, PyramidsKeepTheAnchorsLevelsAndMatchTheFrameToThem)
{
    // A frame whose levels are twice the anchor's comes back onto them; one that is the anchor stays as it is.
    LevelCounts anchor{};
    LevelCounts doubled{};
    for (int level = 0; level < 100; ++level) {
        anchor[level] = 10 + level % 7;
        doubled[2 * level] = anchor[level];
    }
    const LevelCounts back = matchedLevels(doubled, anchor);
    const LevelCounts same = matchedLevels(anchor, anchor);
    for (int level = 0; level < 100; ++level) {
        EXPECT_EQ(back[2 * level], level);
        EXPECT_EQ(same[level], level);
    }
    EXPECT_EQ(back[255], 99) << "no further than the anchor's levels reach";

    // A night: nine tenths of the reference lie below level 16. Ghost detection and post-processing read the
    // equalised tables; the pyramids keep the reference's levels, and the dark frame rises onto them.
    std::vector<std::uint8_t> pixels;
    // 900 pixels share levels 0 to 15 and the other 100 take 116 to 215 once each, since index %
    // 200 runs from 100 to 199 there. That is why the levels checked below jump from 15 to 116.
    for (int index = 0; index < 1000; ++index)
        pixels.push_back(static_cast<std::uint8_t>(index < 900 ? index % 16 : 16 + index % 200));
    std::array<qv_hdr_exposure_table, kExposureTableCount> tables{};
    const std::array<std::vector<std::uint8_t>, kFrameCount> frames = {
        [&] {
            auto darker = pixels;
            std::ranges::for_each(darker, [](std::uint8_t& value) { value /= 4; });
            return darker;
        }(),
        pixels, pixels};
    for (int index = 0; index < kFrameCount; ++index)
        countLevels(frames[index].data(), packed(1000, 1), tables[index]);
    qv_hdr_state state = initialState(packed(1920, 1080));
    matchExposures(tables, state.alignment);

    EXPECT_GT(tables[kReferenceFrame].mapping[15], 200) << "equalised, for ghost detection and post-processing";
    EXPECT_EQ(tables[kFirstPyramidTable + kReferenceFrame].mapping[15], 15);
    // Two stops darker, its levels rise by four times, not by the fourteen of equalising.
    const LevelCounts& risen = tables[kFirstPyramidTable].mapping;
    // Division by four put levels 0 to 3 on 0, 4 to 7 on 1 and so on. Each dark level returns to
    // the middle of its group, rounded up: 1.5 to 2, 5.5 to 6.
    EXPECT_EQ((Programs{risen[0], risen[1], risen[2], risen[3]}), (Programs{2, 6, 10, 14}));
    // The last frame is the reference itself: each of its levels stays, and its band spans them.
    const LevelCounts& last = tables[kFirstPyramidTable + 2].mapping;
    for (const int level : {0, 9, 15, 116, 215})
        EXPECT_EQ(last[level], level);
    EXPECT_EQ((Programs{state.alignment[2].band.low, state.alignment[2].band.high}), (Programs{0, 215}));
}

TEST(ExposureTable, TablesOfTheLaterStagesDoNotChangeWithThePyramids)
{
    // A bracket whose bright frame clips: its table and the reference's matched one are trimmed at the top.
    std::array<std::vector<std::uint8_t>, kFrameCount> frames;
    // As 37 is odd, 256 successive indices reach every level once, so the scene is spread almost
    // evenly. Times four, all of it from level 64 upwards clips to 255.
    for (int index = 0; index < 4000; ++index) {
        const int scene = (index * 37) % 256;
        frames[0].push_back(static_cast<std::uint8_t>(scene / 4));
        frames[1].push_back(static_cast<std::uint8_t>(scene));
        frames[2].push_back(static_cast<std::uint8_t>(std::min(4 * scene, 255)));
    }
    std::array<qv_hdr_exposure_table, kExposureTableCount> tables{};
    for (int index = 0; index < kFrameCount; ++index)
        countLevels(frames[index].data(), packed(4000, 1), tables[index]);
    // Copied after counting and before matching, so that both ways start from the same counts.
    std::array<qv_hdr_exposure_table, kExposureTableCount> equalised = tables;
    qv_hdr_state state = initialState(packed(1920, 1080));
    matchExposures(tables, state.alignment);

    // Each frame equalised; the last one kept before trimming; the reference's copy and the last trimmed together.
    for (int index = 0; index < kFrameCount; ++index)
        accumulateLevels(equalised[index]);
    // Both copies have to be made before the trimming, which changes its two histograms in place.
    // The mappings of those two are then accumulated afresh to follow the trimmed counts.
    equalised[kUntrimmedLastTable] = equalised[2];
    equalised[kMatchedReferenceTable] = equalised[kReferenceFrame];
    trimTails(equalised[2].histogram, equalised[kMatchedReferenceTable].histogram, {0, 250});
    accumulateLevels(equalised[2]);
    accumulateLevels(equalised[kMatchedReferenceTable]);
    // Had the trimming changed nothing, a mix-up of the trimmed and untrimmed tables would go
    // unnoticed below.
    ASSERT_NE(equalised[2].histogram, equalised[kUntrimmedLastTable].histogram);
    for (int index = 0; index < kFirstPyramidTable; ++index)
        EXPECT_EQ(std::memcmp(&tables[index], &equalised[index], sizeof(qv_hdr_exposure_table)), 0) << index;
}

TEST(ExposureTable, GainsStretchTheFusedRangeOntoTheReference)
{
    // A gain of 2048 leaves a level as it is. Level 40 going to 5 gives 2048 * 5 / 40 = 256, which
    // also holds below it. In between, targets follow straight lines: 52 goes to 54, a gain of
    // 2127, and 224 to 254, a gain of 2322. For 100 the result would be 5120, cut to 4095.
    const auto gains = gainTable(tableOf({40, 100}), tableOf({0, 255}));
    // 40 goes to 5 and 100 to 250, which asks for more than the highest gain.
    EXPECT_EQ((Programs{gains[0], gains[40], gains[52], gains[100], gains[224], gains[255]}),
              (Programs{256, 256, 2127, 4095, 2322, 2048}));
    // Equal ranges need no stretching and a single level has no range to stretch, so all 256 gains
    // are neutral.
    for (const auto& fused : {tableOf({40, 100}), tableOf({77})})
        EXPECT_EQ(std::ranges::count(gainTable(fused, tableOf({40, 100})), 2048), 256);
}

TEST(SimulatedIsp, CatchesAHostThatBreaksTheRules)
{
    sim::Accelerator isp;
    const std::uint32_t block = isp.allocate(164)->address;
    const std::uint32_t channel = *isp.openChannel();
    const std::string_view name = "postproc_isp_prg";
    // Four calls here break a rule: binding before a program is loaded, starting with nothing
    // bound, binding one byte off the block's start, and releasing twice. Each returns false and
    // is recorded, which makes the four violations counted at the end.
    EXPECT_FALSE(isp.bind(channel, block, 1, 164));
    EXPECT_TRUE(isp.loadProgram(channel, Pixels(name.begin(), name.end())));
    EXPECT_FALSE(isp.start(channel, 1));
    EXPECT_FALSE(isp.bind(channel, block + 1, 1, 164));
    EXPECT_TRUE(isp.release(block));
    EXPECT_FALSE(isp.release(block));
    EXPECT_EQ(isp.violations().size(), 4U);
}

} // namespace
} // namespace qv::test
