// Registration of real hand-held and tripod brackets, scored against references from an independent feature match.
#include "ipf/tools/photo_bracket.h"
#include "sim/support/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>

namespace qv::test {
namespace {

using namespace hdr;

const std::string kBrackets = QV_PHOTOGRAPHS "/brackets/";

std::vector<std::vector<std::string>> rowsOf(const std::string& file)
{
    std::ifstream table(kBrackets + file);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::vector<std::string> cells;
        std::istringstream fields(line);
        for (std::string cell; std::getline(fields, cell, ',');)
            cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

std::array<double, 2> mapped(const Transform& m, double x, double y)
{
    const double depth = m[6] * x + m[7] * y + m[8];
    return {(m[0] * x + m[1] * y + m[2]) / depth, (m[3] * x + m[4] * y + m[5]) / depth};
}

std::vector<std::uint8_t> frameOf(const std::string& path, int& width, int& height)
{
    const std::optional<sim::Picture> picture = sim::loadPicture(path, 3);
    EXPECT_TRUE(picture) << path;
    width = picture ? picture->width & ~1 : 0;
    height = picture ? picture->height & ~1 : 0;
    return picture ? nv12Of(*picture) : std::vector<std::uint8_t>{};
}

TEST(RegisterFrames, SaysWhyTheWarpWouldRefuseAMotion)
{
    const Geometry frame = packed(1920, 1080);
    EXPECT_EQ(warpRefusal(frame, kIdentity), std::nullopt);
    EXPECT_EQ(warpRefusal(frame, {1, 0, 80, 0, 1, 0, 0, 0, 1}),
              "a corner moves 4.17% of the frame, beyond its margin of 3.90% that way");
    EXPECT_EQ(warpRefusal(frame, {1, 0, 0, 0, 1, 40, 0, 0, 1}),
              "a corner moves 3.70% of the frame, beyond its margin of 3.62% that way");
    EXPECT_EQ(warpRefusal(packed(8192, 80), kIdentity), "its grid would have 129 columns, more than the 128 it holds");
    EXPECT_EQ(warpRefusal(packed(128, 2048), {1, 0, 0, 0.25, 1, 0, 0, 0, 1}),
              "a row of its grid reads 50 rows of the frame, outside the 32 to 48 that the ISP holds");
}

TEST(Photographs, EveryBracketFrameRegistersWithinTwoPixelsOrSaysItCannot)
{
    if (!std::filesystem::exists(kBrackets))
        GTEST_SKIP() << "the photographs are not in " QV_PHOTOGRAPHS;

    // Pairs of a frame's point and the middle frame's, by frame file.
    std::map<std::string, std::vector<std::array<double, 4>>> points;
    for (const auto& row : rowsOf("points.csv"))
        points[row.at(2)].push_back(
            {std::stod(row.at(3)), std::stod(row.at(4)), std::stod(row.at(5)), std::stod(row.at(6))});

    int matched = 0;
    const auto truth = rowsOf("truth.csv");
    for (const auto& row : truth) {
        const std::string folder = kBrackets + row.at(0) + "/";
        int width = 0;
        int height = 0;
        const std::vector<std::uint8_t> middle = frameOf(folder + row.at(3), width, height);
        const std::vector<std::uint8_t> frame = frameOf(folder + row.at(2), width, height);
        const std::optional<Transform> motion = motionOf(middle, frame, packed(width, height));
        if (!motion)
            continue;
        ++matched;
        const Transform toMiddle = inverseOf(*motion);
        std::vector<double> distances;
        for (const auto& [x, y, middleX, middleY] : points.at(row.at(2))) {
            const auto [foundX, foundY] = mapped(toMiddle, x, y);
            distances.push_back(std::hypot(foundX - middleX, foundY - middleY));
        }
        std::ranges::nth_element(distances, distances.begin() + std::ssize(distances) / 2);
        EXPECT_LT(distances[distances.size() / 2], 2) << row.at(2);
    }
    // Those it cannot match lose HDR for that capture, which nine in ten must keep: local tone that differs slowly
    // across a real pair must not make it refuse frames that did register.
    EXPECT_GE(10 * matched, 9 * std::ssize(truth));
}

/// A frame of known motion made from a photograph: the scene moved by (shiftX, shiftY) pixels and turned about the
/// centre, exposed `stops` brighter in linear light and clipped, the `black` share of full scale taken off. Both
/// frames of the pair get noise of their own. A sky, a smooth ramp of light, can take the place of the scene's top.
struct KnownMotion {
    const char* photograph;
    double stops;
    double black;
    double shiftX;
    double shiftY;
    double degrees;
    double noise = 1;                           ///< times the variance of photon and read noise
    double sky = 0;                             ///< the share of the anchor's height, from the top
    bool isSkyQuiet = false;                    ///< without noise in either frame
    std::array<double, 2> perspective = {0, 0}; ///< the bottom row of the motion, as a turn of the camera gives it
};

/// In linear light, brighter towards the horizon at `bottom`.
double skyAt(double y, double bottom, int channel)
{
    constexpr std::array kTint = {0.3, 0.36, 0.4};
    return kTint.at(static_cast<std::size_t>(channel)) * (0.55 + 0.45 * y / bottom);
}

double linearOf(double level)
{
    const double value = level / 255;
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

/// sRGB levels of linear light, rounded, from a table fine enough for the steepest part of the curve.
class Encoding {
public:
    Encoding() : levels_(kSteps + 1)
    {
        for (int step = 0; step <= kSteps; ++step) {
            const double value = static_cast<double>(step) / kSteps;
            const double level = 255 * (value <= 0.0031308 ? 12.92 * value : 1.055 * std::pow(value, 1 / 2.4) - 0.055);
            levels_[step] = static_cast<std::uint8_t>(std::lround(level));
        }
    }

    std::uint8_t operator()(double linear) const
    {
        return levels_[static_cast<std::size_t>(std::lround(std::clamp(linear, 0.0, 1.0) * kSteps))];
    }

private:
    static constexpr int kSteps = 1 << 16;
    std::vector<std::uint8_t> levels_;
};

/// Photon and read noise, in linear light.
double noisy(double linear, sim::Random& random, double scale)
{
    return linear + random.normal() * std::sqrt(scale * (2e-5 * std::max(linear, 0.0) + 25e-8));
}

/// The middle frame as the anchor, cropped by a twelfth on every side, and the moved frame. Fills `toMiddle`, the
/// motion from the moved frame to the anchor.
std::pair<sim::Picture, sim::Picture> knownMotionPair(const sim::Picture& source, const KnownMotion& made,
                                                      Transform& toMiddle)
{
    const int left = source.width / 12;
    const int top = source.height / 12;
    const int width = (source.width - 2 * left) & ~1;
    const int height = (source.height - 2 * top) & ~1;
    const double turn = made.degrees * std::numbers::pi / 180;
    const double centreX = (width - 1) / 2.0;
    const double centreY = (height - 1) / 2.0;
    const double cosine = std::cos(turn);
    const double sine = std::sin(turn);
    const double offsetX = centreX - cosine * centreX + sine * centreY + made.shiftX;
    const double offsetY = centreY - sine * centreX - cosine * centreY + made.shiftY;
    toMiddle = {cosine, -sine, offsetX, sine, cosine, offsetY, made.perspective[0], made.perspective[1], 1};

    std::array<double, 256> linear{};
    for (int level = 0; level < 256; ++level)
        linear[level] = linearOf(level);
    // The sky lies on the rows of the source above `horizon`, so that it moves with the scene.
    const double horizon = top + made.sky * height;
    const auto isSky = [&](int row) { return row < horizon; };
    const auto scene = [&](int column, int row, int channel) {
        return isSky(row) ? skyAt(row, horizon, channel) : linear[source.at(column, row, channel)];
    };
    const Encoding encoded;
    sim::Random random(7);
    std::pair pair = {sim::Picture(width, height, 3), sim::Picture(width, height, 3)};
    const double gain = std::exp2(made.stops);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto [middleX, middleY] = mapped(toMiddle, x, y);
            const double sourceX = std::clamp(middleX + left, 0.0, source.width - 1.001);
            const double sourceY = std::clamp(middleY + top, 0.0, source.height - 1.001);
            const int column = static_cast<int>(sourceX);
            const int row = static_cast<int>(sourceY);
            const double alongX = sourceX - column;
            const double alongY = sourceY - row;
            const double frameNoise = made.isSkyQuiet && isSky(row) ? 0 : made.noise;
            const double anchorNoise = made.isSkyQuiet && isSky(y + top) ? 0 : made.noise;
            for (int channel = 0; channel < 3; ++channel) {
                const auto at = [&](int dx, int dy) { return scene(column + dx, row + dy, channel); };
                const double seen = (at(0, 0) * (1 - alongX) + at(1, 0) * alongX) * (1 - alongY) +
                                    (at(0, 1) * (1 - alongX) + at(1, 1) * alongX) * alongY;
                const double exposed =
                    std::max(noisy(seen * gain, random, frameNoise) - made.black, 0.0) / (1 - made.black);
                pair.second.at(x, y, channel) = encoded(exposed);
                pair.first.at(x, y, channel) = encoded(noisy(scene(x + left, y + top, channel), random, anchorNoise));
            }
        }
    }
    return pair;
}

TEST(Photographs, FramesOfKnownMotionRegisterOrSayTheyCannot)
{
    if (!std::filesystem::exists(kBrackets))
        GTEST_SKIP() << "the photographs are not in " QV_PHOTOGRAPHS;

    struct Case {
        KnownMotion made;
        bool mustMatch;
    };
    // Far moved, on repeated windows the steps can settle where the frames look alike but are not, and with crushed
    // blacks they can run off altogether: either must be refused or found. A steady frame whose blacks or whites are
    // lost must still keep its place, and a moderate shake must be found.
    const Case cases[] = {
        {{"library3/library3_a_middle.jpg", 2, 0, 40, 30, 1.5}, false},
        {{"library3/library3_b_middle.jpg", -2.35, 0.004, 40, 30, 1.5}, false},
        {{"library3/library3_a_middle.jpg", 2, 0, 0, 0, 0}, true},
        {{"building1/building1_b_middle.jpg", -2.35, 0.004, 0, 0, 0}, true},
        {{"temple/temple_a_middle.jpg", -2, 0, 25, -20, 1.2}, true},
        // Moved 66 pixels, 8 at the coarsest level: beyond the reach of its first few steps there. Brightened, most of
        // the frame clips, and whether the steps come back from where the rest leads them is chance. Either way the
        // move is more than the warp's margins take.
        {{"library1/library1_b_middle.jpg", -2, 0, -25.2, 61.6, -0.28}, true},
        {{"building1/building1_b_middle.jpg", 2, 0, -25.2, 61.6, -0.28}, false},
        // In heavy noise the steps can settle partway, matching one part of the frame and running off at a corner.
        {{"library1/library1_a_middle.jpg", -2.35, 0.004, 22.2, 50.5, -1.06, 5}, false},
        // Under a sky, a model can fit the structure and run off above it, where no point can check it.
        {{"library3/library3_a_middle.jpg", -2.35, 0.004, 8.64, -21.56, -0.39, 5, 0.45}, false},
        {{"building1/building1_a_middle.jpg", -2.35, 0.004, 7.18, 34.1, 0.21, 1, 0.3}, true},
        {{"library1/library1_a_middle.jpg", -2, 0, -19.58, -6.66, 0.13, 1, 0.45, true}, true},
        // Where the structure lies below a sky, the steps' perspective can follow the noise and take the sky's
        // corners off while the structure stays in place.
        {{"memorial/memorial_b_middle.jpg", -2, 0, 5.17, -6.88, 0.07, 1, 0.3}, true},
        {{"memorial/memorial_a_middle.jpg", 2, 0, -1.97, -20.6, -0.33, 5, 0.45, true}, true},
        {{"memorial/memorial_a_middle.jpg", 2, 0, 2.87, -21.04, -0.5, 5, 0.45}, true},
        {{"memorial/memorial_b_middle.jpg", -2, 0, -12.63, -5.18, 0.26, 1, 0.45}, false},
        // Over a frame full of structure, the perspective of a turn of the camera by under a degree is confirmed and
        // kept.
        {{"library1/library1_a_middle.jpg", -2, 0, 10, -8, 0.3, 1, 0, false, {8e-6, -6e-6}}, true},
    };
    for (const auto& [made, mustMatch] : cases) {
        SCOPED_TRACE(testing::Message() << made.photograph << " " << made.stops << " stops, moved " << made.shiftX
                                        << ", " << made.shiftY << ", " << made.degrees << " degrees");
        const std::optional<sim::Picture> source = sim::loadPicture(kBrackets + made.photograph, 3);
        ASSERT_TRUE(source);
        Transform truth{};
        const auto [middle, frame] = knownMotionPair(*source, made, truth);
        const Geometry geometry = packed(middle.width, middle.height);
        const std::optional<Transform> motion = motionOf(nv12Of(middle), nv12Of(frame), geometry);
        EXPECT_TRUE(motion || !mustMatch);
        if (!motion)
            continue;
        const Transform found = inverseOf(*motion);
        double worst = 0;
        for (const auto& [x, y] :
             {std::pair{0, 0}, {middle.width - 1, 0}, {0, middle.height - 1}, {middle.width - 1, middle.height - 1}}) {
            const auto [foundX, foundY] = mapped(found, x, y);
            const auto [trueX, trueY] = mapped(truth, x, y);
            worst = std::max(worst, std::hypot(foundX - trueX, foundY - trueY));
        }
        EXPECT_LT(worst, 1);
    }
}

} // namespace
} // namespace qv::test
