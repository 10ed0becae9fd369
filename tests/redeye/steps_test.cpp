// The corrector's steps on inputs small enough to work out by hand.
#include "ipf/redeye/boundary_cleaning.h"
#include "ipf/redeye/histogram.h"
#include "ipf/redeye/location.h"
#include "ipf/redeye/red_edges.h"

#include <gtest/gtest.h>

#include <string>

using namespace qv::redeye;

namespace {

/// Grey levels as a packed image.
class Greys {
public:
    Greys(int width, int height, const std::function<int(int, int)>& level)
        : frame_(packedFrame(width, height, QV_FRAME_PACKED32))
    {
        // All four bytes of a pixel get the same level, so the order of the channels doesn't
        // matter.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                bytes_.insert(bytes_.end(), 4, static_cast<std::uint8_t>(level(x, y)));
        // Taken only once bytes_ is full, since a growing vector can move its buffer. The frame
        // borrows these bytes, so they have to outlive its use.
        frame_.data = bytes_.data();
    }

    /// A digit stands for 20 times its value, anything else for white.
    explicit Greys(const std::vector<std::string>& rows)
        : Greys(std::ssize(rows[0]), std::ssize(rows),
                [&](int x, int y) { return std::isdigit(rows[y][x]) ? (rows[y][x] - '0') * 20 : 255; })
    {
    }

    Image image() const { return Image(frame_); }

private:
    qv_frame_descr frame_;
    std::vector<std::uint8_t> bytes_;
};

using Positions = std::vector<std::optional<int>>;

// Builds a side by hand, one scan line for each entry, numbered from 0 because size() is read
// before the push. An empty entry is a row that found no boundary.
Side rowsWith(const Positions& boundaries, int outward, int seed)
{
    Side side = {Lines::Rows, outward, seed};
    for (const std::optional<int>& boundary : boundaries)
        side.lines.push_back({static_cast<int>(side.lines.size()), seed, boundary});
    return side;
}

// Reads the boundaries back in line order, so that a cleaned side compares with a plain list.
Positions boundariesOf(const Side& side)
{
    Positions positions;
    for (const ScanLine& scan : side.lines)
        positions.push_back(scan.boundary);
    return positions;
}

// Dark means luma below 200. In drawings made of digits every digit counts, as 9 stands for 180,
// and only the white of the other characters stops the growth.
Region growDark(const Image& image, Point seed)
{
    return Region::grow(image, {seed, image.bounds().right(), image.bounds(), [](YCbCr c) { return c.y < 200; }})
        .value();
}

TEST(RedEyeSteps, ColourTests)
{
    EXPECT_TRUE(isSkin({200, 120, 140})) << "by hue";
    EXPECT_TRUE(isSkin({220, 100, 140})) << "by box";
    EXPECT_FALSE(isSkin({200, 128, 128})) << "grey";
    EXPECT_FALSE(isSkin(toYCbCr({170, 35, 40}))) << "a red pupil";
    // The grey that isSkin refused above is bright enough for a glint; 179 is not, so the limit
    // lies above 179 and no higher than 200.
    EXPECT_TRUE(isGlint({200, 128, 128}));
    EXPECT_FALSE(isGlint({179, 128, 128}));
}

TEST(RedEyeSteps, TheSeedIsTheNearestRedWithinEightPixels)
{
    const Greys flat(40, 40, [](int, int) { return 50; });
    Image image = flat.image();
    image.setRgb({28, 20}, {200, 0, 0});
    // The red pixel at x = 28 is 8 columns from 20 and out of reach, but 7 from 21 and found.
    EXPECT_FALSE(findSeed(image, {20, 20}));
    EXPECT_EQ(findSeed(image, {21, 20}).value().x, 28);
    // A much weaker red, 2 pixels away, now wins over the strong one at 7: distance decides, not
    // redness.
    image.setRgb({19, 20}, {90, 50, 50});
    EXPECT_EQ(findSeed(image, {21, 20}).value().x, 19);
}

TEST(RedEyeSteps, ARayKeepsItsThreeStrongestEdges)
{
    // Levels 0, 5, 14, 21 and 29, with rises of 5, 9, 7 and 8 at columns 6, 13, 20 and 27.
    const Greys stairs(40, 1, [](int x, int) { return 5 * (x > 5) + 9 * (x > 12) + 7 * (x > 19) + 8 * (x > 26); });
    const auto strengths = [&](Point origin, int maxSteps, EdgeOrder order) {
        std::vector<int> found;
        for (const Edge edge : findEdges(stairs.image(), {origin, {1, 0}}, {Change::LumaRises, maxSteps, 1, order}))
            found.push_back(edge.strength);
        return found;
    };
    // The rise of 5 is the weakest of four and is dropped, though it is the nearest. The order
    // applies to the three that remain.
    EXPECT_EQ(strengths({0, 0}, 63, EdgeOrder::NearestFirst), (std::vector{9, 7, 8}));
    EXPECT_EQ(strengths({0, 0}, 63, EdgeOrder::StrongestFirst), (std::vector{9, 8, 7}));
    // Sixteen steps end before the rise at column 20, so only two edges are seen and the weak one
    // stays.
    EXPECT_EQ(strengths({0, 0}, 16, EdgeOrder::NearestFirst), (std::vector{5, 9}));
    // A flat ray still gives one edge, of strength 0, which differs from the empty result for a
    // ray without room to walk.
    EXPECT_EQ(strengths({30, 0}, 63, EdgeOrder::NearestFirst), (std::vector{0})) << "flat";
    EXPECT_TRUE(strengths({38, 0}, 63, EdgeOrder::NearestFirst).empty()) << "at the border";
}

TEST(RedEyeSteps, RegionsGrowBySidesAndSurviveTrimming)
{
    const Greys hook({"0...0..", //
                      "0...0..", //
                      "00000..", //
                      ".....00"});
    // 2 + 2 + 5 pixels. The two in the last row touch the others only at a corner, at (4, 2) and
    // (5, 3), and so stay out.
    EXPECT_EQ(growDark(hook.image(), {0, 0}).area(), 9);

    // A U as tall as a region may be: the downward sweep stops once it is full, but the upward one takes the right arm.
    const Greys tall(3, Region::kLongestSide,
                     [](int x, int y) { return x != 1 || y == Region::kLongestSide - 1 ? 0 : 255; });
    EXPECT_EQ(growDark(tall.image(), {0, 0}).area(), 2 * Region::kLongestSide + 1);

    const Greys comb({"0909090909090909090909090", //
                      "9999999999999999999999999", //
                      "9900099999999999999999999"});
    // The region first takes in the 9s too, which join the three rows. Trimming at 50 then leaves
    // only the 0s, in pieces that no longer touch.
    const Region trimmed = growDark(comb.image(), {0, 0}).darkPart(comb.image(), 50);
    // The top row keeps 13 single pixels, in columns 0 to 24. They have to fit in kMaxSpansInRow
    // spans, and the last span must still reach column 24.
    EXPECT_EQ(trimmed.spansAt(0).size(), Region::kMaxSpansInRow);
    EXPECT_EQ(trimmed.spansAt(0).back().last, 24);
    EXPECT_TRUE(trimmed.spansAt(1).empty());
    EXPECT_EQ(trimmed.spansAt(2).front().first, 2);
    // The middle row lost every pixel but still counts in the height, because the row below it
    // keeps columns 2 to 4.
    EXPECT_EQ(trimmed.bounds().height, 3);
}

TEST(RedEyeSteps, BoundariesLoseStraysAndSpikes)
{
    Side side = rowsWith({3, 3, 4, 4, 5, 5, 20}, 1, 0);
    dropFarPositions(side, &ScanLine::boundary, 200);
    EXPECT_EQ(boundariesOf(side), (Positions{3, 3, 4, 4, 5, 5, {}}));

    side = rowsWith({10, 10, 17, 12, 15, {}, 30, {}}, 1, 0);
    smoothSpikes(side, &ScanLine::boundary, 3);
    // 17 becomes 11, halfway between its neighbours 10 and 12. Positions next to a gap, 15 and 30,
    // stay as they are, and the gaps are not filled.
    EXPECT_EQ(boundariesOf(side), (Positions{10, 10, 11, 12, 15, {}, 30, {}}));

    // The wall is between columns 19 and 20. Two rows went past it, and one found nothing.
    const Greys wall(40, 8, [](int x, int) { return x < 20 ? 20 : 200; });
    side = rowsWith({19, 19, {}, 19, 19, 19, 26, 26}, 1, 10);
    cleanBoundary(side, wall.image(), std::nullopt);
    EXPECT_EQ(boundariesOf(side), Positions(8, 19));
}

TEST(RedEyeSteps, NoRowWideEnoughFailsTheCorrection)
{
    // On a flat image each walk ends two steps in, so these red edges lie next to each other.
    const Greys flat(40, 6, [](int, int) { return 50; });
    // Walking two steps in from 18 and from 23 gives red edges at 20 and 21, with no column
    // between them.
    Outline narrow = {.left = rowsWith(Positions(6, 18), -1, 20), .right = rowsWith(Positions(6, 23), 1, 20)};
    EXPECT_FALSE(traceRedEdges(narrow, flat.image(), std::nullopt));
    // One column more on the right puts the edges at 20 and 22, and column 21 between them is
    // enough.
    Outline wider = {.left = rowsWith(Positions(6, 18), -1, 20), .right = rowsWith(Positions(6, 24), 1, 20)};
    EXPECT_TRUE(traceRedEdges(wider, flat.image(), std::nullopt));
}

TEST(RedEyeSteps, AnArchWithoutRedEdgesGetsNoneFromItsNeighbours)
{
    const Greys flat(40, 6, [](int, int) { return 50; });
    // Seven columns, 18 to 24, each seeded at row 2.
    const auto columns = [](const Positions& boundaries, int outward) {
        Side side = {Lines::Columns, outward, 2};
        for (const std::optional<int>& boundary : boundaries)
            side.lines.push_back({18 + static_cast<int>(side.lines.size()), 2, boundary});
        return side;
    };
    // Parentheses matter here: Positions(6, 18) is six times 18, where braces would make a list of
    // two. Positions(7) is seven empty entries, an arch that found no boundary at all.
    Outline outline = {.left = rowsWith(Positions(6, 18), -1, 20),
                       .right = rowsWith(Positions(6, 24), 1, 20),
                       .top = columns(Positions(7), -1),
                       .bottom = columns({5, {}, 5, 5, {}, 5, 5}, 1)};
    ASSERT_TRUE(traceRedEdges(outline, flat.image(), std::nullopt));
    for (const ScanLine& scan : outline.top.lines)
        EXPECT_FALSE(scan.redEdge) << scan.line;
    // The red rows span columns 20 to 22; column 22 found no boundary, and takes its neighbour's red edge.
    for (const ScanLine& scan : outline.bottom.lines)
        EXPECT_EQ(scan.redEdge, scan.line >= 20 && scan.line <= 22 ? std::optional(3) : std::nullopt) << scan.line;
}

TEST(RedEyeSteps, HistogramBands)
{
    std::vector<YCbCr> colours(10, {.cr = 10});
    colours.insert(colours.end(), 10, {.cr = 20});
    const Histogram histogram(colours, &YCbCr::cr);
    // Both levels hold ten colours, and the tie goes to the higher one.
    EXPECT_EQ(histogram.mode(), 20);
    // No colour lies at 9 or below but half of them lie at 10 or below, so 9 is the last level
    // before the share passes 30.
    EXPECT_EQ(histogram.levelBelowShare(30), 9);
    // Ninety percent needs both levels. With 30 the band around 20 reaches down to 10.
    EXPECT_EQ(histogram.band(20, 90, 30).value().first, 10);
    EXPECT_EQ(histogram.band(20, 90, 15).value().first, 20) << "too narrow to reach the other level";
    // No colour lies near enough to 255, so there is no band. The empty histogram below does give
    // one.
    EXPECT_FALSE(histogram.band(255, 90, 126));
    EXPECT_TRUE(Histogram({}, &YCbCr::cr).band(255, 70, 25)) << "an eye without skin around it is still corrected";
}

} // namespace
