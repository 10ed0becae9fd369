// Registering one frame of a photographed 1920-wide bracket, beside a dense method on the same pyramids. Neither time
// includes building those.
#include "bench/figures.h"
#include "ipf/tools/photo_bracket.h"

#include <opencv2/core.hpp>
#include <opencv2/video/tracking.hpp>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

using namespace qv;

const std::string kFolder = QV_PHOTOGRAPHS "/brackets/library1/";
const std::string kFrame = "library1_a_bright.jpg";

/// The frame, its middle frame's pyramids, and the reference motion from frame to middle frame.
struct RealPair {
    // Stays null when the middle photograph cannot be loaded or the truth file has no row for the
    // frame. Both benchmarks test it before use.
    std::unique_ptr<hdr::PhotoBracket> bracket;
    hdr::Transform reference{};
    int width = 0;
    int height = 0;
};

std::vector<std::uint8_t> frameOf(const std::string& path, int& width, int& height)
{
    // An unreadable file gives an empty vector and leaves the sizes as they were.
    const std::optional<sim::Picture> picture = sim::loadPicture(path, 3);
    if (!picture)
        return {};
    // Clears the lowest bit, since NV12 has one chroma pair for two pixels each way: 1081 rows
    // become 1080.
    width = picture->width & ~1;
    height = picture->height & ~1;
    return hdr::nv12Of(*picture);
}

RealPair& pair()
{
    // Loaded by the first caller, ahead of its timed loop, and shared by both contenders.
    static RealPair loaded = [] {
        RealPair pair;
        const std::vector<std::uint8_t> middle = frameOf(kFolder + "library1_a_middle.jpg", pair.width, pair.height);
        // Writes the same width and height as the call above, so the two photographs must be of
        // one size.
        const std::vector<std::uint8_t> frame = frameOf(kFolder + kFrame, pair.width, pair.height);
        std::ifstream truth(QV_PHOTOGRAPHS "/brackets/truth.csv");
        for (std::string line; !middle.empty() && std::getline(truth, line);) {
            // The commas on both sides make the whole cell match, not a longer name that contains
            // this one.
            if (line.find("," + kFrame + ",") == std::string::npos)
                continue;
            std::istringstream cells(line);
            std::string cell;
            // Skips the six cells before the matrix. The next nine are its elements, row by row.
            for (int skipped = 0; skipped < 6; ++skipped)
                std::getline(cells, cell, ',');
            for (double& element : pair.reference) {
                std::getline(cells, cell, ',');
                element = std::stod(cell);
            }
            pair.bracket = std::make_unique<hdr::PhotoBracket>(middle, frame, hdr::packed(pair.width, pair.height));
        }
        return pair;
    }();
    return loaded;
}

/// `motion` takes the middle frame to the frame.
void reportError(benchmark::State& state, const hdr::Transform& motion)
{
    const RealPair& real = pair();
    // The reference runs from the frame to the middle frame, the opposite way, so the motion is
    // inverted before the two are compared.
    const hdr::Transform toMiddle = hdr::inverseOf(motion);
    // One coordinate of the mapped point: x for row 0, y for row 1. The divisor is the perspective
    // term, which is 1 for a plain shift; a shift of 5 takes x = 10 to 15.
    const auto mapped = [](const hdr::Transform& m, double x, double y, int row) {
        return (m[3 * row] * x + m[3 * row + 1] * y + m[3 * row + 2]) / (m[6] * x + m[7] * y + m[8]);
    };
    double worst = 0;
    // The error is the largest distance at the four corners, where small faults in rotation or
    // scale move pixels furthest from a centre that fits.
    for (const int y : {0, real.height - 1}) {
        for (const int x : {0, real.width - 1}) {
            worst = std::max(worst, std::hypot(mapped(toMiddle, x, y, 0) - mapped(real.reference, x, y, 0),
                                               mapped(toMiddle, x, y, 1) - mapped(real.reference, x, y, 1)));
        }
    }
    char text[96];
    std::snprintf(text, sizeof text, "%s: corner error %.2f px", kFrame.c_str(), worst);
    state.SetLabel(text);
}

void registration(benchmark::State& state)
{
    if (!pair().bracket) {
        state.SkipWithError("the photographs are not in " QV_PHOTOGRAPHS);
        return;
    }
    std::optional<hdr::Transform> motion;
    for (auto _ : state)
        motion = pair().bracket->registerFrame();
    if (!motion)
        state.SkipWithError("the registration found no match");
    else
        reportError(state, *motion);
}

cv::Mat levelOf(const hdr::Pyramid& pyramid, int index)
{
    const hdr::LevelImage level = pyramid.level(index);
    // A view of the level's own memory, valid while the pyramid lives. The stride is passed on
    // because rows may be longer than the width.
    return {level.size.height, level.size.width, CV_8U, const_cast<std::uint8_t*>(level.data),
            static_cast<std::size_t>(level.stride)};
}

void enhancedCorrelation(benchmark::State& state)
{
    if (!pair().bracket) {
        state.SkipWithError("the photographs are not in " QV_PHOTOGRAPHS);
        return;
    }
    const hdr::PhotoBracket& bracket = *pair().bracket;
    const hdr::qv_hdr_align_params& record = bracket.state.alignment[bracket.slot];
    const hdr::Pyramid& anchor = bracket.pyramids[record.anchor];
    const hdr::Pyramid& frame = bracket.pyramids[bracket.slot];
    // Ends a level after 14 iterations, or earlier once the correlation improves by less than
    // 1e-4.
    const cv::TermCriteria stop(cv::TermCriteria::COUNT + cv::TermCriteria::EPS, 14, 1e-4);
    // Maps pixel centres to the next finer level. Coarse pixel 3 covers fine pixels 6 and 7, whose
    // centre is 2 * 3 + 0.5 = 6.5.
    const cv::Matx33f toFinerLevel(2, 0, 0.5F, 0, 2, 0.5F, 0, 0, 1);
    cv::setNumThreads(1);
    cv::Matx33f motion;
    for (auto _ : state) {
        motion = cv::Matx33f::eye();
        // From coarse to fine, each result being the starting point of the next level. The step
        // after level 1 brings the motion to the coordinates of level 0, which is itself not
        // searched.
        for (const int level : {3, 2, 1}) {
            // With the anchor as template and the frame as input, OpenCV's matrix takes anchor
            // points to frame points, the direction that reportError expects.
            cv::findTransformECC(levelOf(anchor, level), levelOf(frame, level), motion, cv::MOTION_HOMOGRAPHY, stop);
            // Goes down to the coarse level, applies the motion there and comes back up. A shift
            // of 4 pixels becomes one of 8.
            motion = toFinerLevel * motion * toFinerLevel.inv();
            // A homography is defined up to a factor, and the step above changes its last element:
            // a bottom row of g, h, 1 ends in 1 - (g + h) / 4. Dividing restores the 1.
            motion *= 1 / motion(2, 2);
        }
    }
    hdr::Transform found;
    // Both hold nine elements row by row, so they can be copied straight across, from float to
    // double.
    std::ranges::copy(motion.val, found.begin());
    reportError(state, found);
}

// The registration may take a tenth of the time of the dense method.
const bench::Figure figure("Registration of one frame of a photographed 1920 x 1080 bracket", registration,
                           "OpenCV findTransformECC", enhancedCorrelation, 0.1);

} // namespace
