// Registering one 1080p frame, beside a dense method on the same pyramids. Neither time includes building those.
#include "bench/figures.h"
#include "tests/hdr/bracket_pyramids.h"

#include <opencv2/core.hpp>
#include <opencv2/video/tracking.hpp>

#include <cstdio>

namespace {

using namespace qv;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr std::array<sim::Shot, 3> kShots = {
    {{.exposure = 0.25, .shiftX = 14, .shiftY = -9, .degrees = 0.5, .noise = 2, .seed = 1, .patchShift = 12},
     {.exposure = 1, .noise = 2, .seed = 2},
     {.exposure = 4, .noise = 2, .seed = 3}}};

test::BracketPyramids& bracket()
{
    static test::BracketPyramids pyramids(kWidth, kHeight, kShots);
    return pyramids;
}

void reportError(benchmark::State& state, const hdr::Transform& motion)
{
    char text[64];
    std::snprintf(text, sizeof text, "corner error %.2f px", sim::worstCornerError(motion, kShots[0], kWidth, kHeight));
    state.SetLabel(text);
}

void registration(benchmark::State& state)
{
    test::BracketPyramids& frames = bracket();
    frames.state.alignment.back().registers = false;
    for (auto _ : state) {
        if (!frames.registerFrames())
            state.SkipWithError("the registration failed");
    }
    reportError(state, frames.state.transforms[0]);
}

cv::Mat levelOf(const hdr::Pyramid& pyramid, int index)
{
    const hdr::LevelImage level = pyramid.level(index);
    return {level.size.height, level.size.width, CV_8U, const_cast<std::uint8_t*>(level.data),
            static_cast<std::size_t>(level.stride)};
}

void enhancedCorrelation(benchmark::State& state)
{
    const auto& pyramids = bracket().pyramids;
    const cv::TermCriteria stop(cv::TermCriteria::COUNT + cv::TermCriteria::EPS, 14, 1e-4);
    const cv::Matx33f toFinerLevel(2, 0, 0.5F, 0, 2, 0.5F, 0, 0, 1);
    cv::setNumThreads(1);
    cv::Matx33f motion;
    for (auto _ : state) {
        motion = cv::Matx33f::eye();
        for (const int level : {3, 2, 1}) {
            cv::findTransformECC(levelOf(pyramids[hdr::kReferenceFrame], level), levelOf(pyramids[0], level), motion,
                                 cv::MOTION_HOMOGRAPHY, stop);
            motion = toFinerLevel * motion * toFinerLevel.inv();
            motion *= 1 / motion(2, 2);
        }
    }
    hdr::Transform found;
    std::ranges::copy(motion.val, found.begin());
    reportError(state, found);
}

const bench::Figure figure("Registration of one 1080p frame", registration, "OpenCV findTransformECC",
                           enhancedCorrelation, 0.1);

} // namespace
