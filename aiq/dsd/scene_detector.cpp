/*
 * Turns each frame into one scene and smooths the sequence of answers. The detectors are asked in
 * a fixed order, and the first answer ends the round, so a detector with a memory sees only the
 * frames that the ones before it declined. The agreed scene also feeds back into the action
 * detector as its hysteresis.
 */
#include "aiq/dsd/scene_detector.h"

#include "aiq/dsd/face_scenes.h"
#include "common/numeric.h"

#include <algorithm>

namespace qv::aiq {
namespace {

constexpr int kFramesToAgree = 8;
constexpr int kInfinityMm = 10000;
// The comparison is strict, so a brightness of 100 still counts as low light.
constexpr std::int32_t kAboveLowLight = 101;

} // namespace

SceneDetector::SceneDetector(StatisticsHandler& statistics) : print_(statistics.maxGrid())
{
    // Without room for a percentile, only the detectors that read it go blind.
    for (const float fraction : {0.5F, 0.993F, 0.99F, 0.2F, 0.05F, 0.95F})
        statistics.registerPercentile(fraction);
}

qv_aiq_scene SceneDetector::run(const FrameStatistics* frame, const qv_aiq_dsd_settings& settings)
{
    // Saturated, not cut to 16 bits: 70000 mm would become 4464 mm, and a far subject would look near.
    const int distanceMm = settings.af_output ? saturate<std::uint16_t>(settings.af_output->distance_mm) : kInfinityMm;
    qv_aiq_scene scene = QV_AIQ_SCENE_NONE;
    if (frame)
        scene = classify({*frame, distanceMm, settings.scene_mask});

    // Any different answer restarts the count at 1 while the reported scene stays. Seven frames of
    // one scene and then another change nothing. The cap keeps the counter from growing without
    // end.
    agreeingFrames_ = scene == latest_ ? std::min(agreeingFrames_ + 1, kFramesToAgree) : 1;
    latest_ = scene;
    if (agreeingFrames_ == kFramesToAgree)
        reported_ = scene;
    return reported_;
}

qv_aiq_scene SceneDetector::classify(const dsd::Observation& seen)
{
    if (const qv_aiq_scene scene = dsd::faceScene(seen))
        return scene;
    // Comes before low light, which would otherwise claim the dark frames that the firework
    // history needs.
    if (seen.wants(QV_AIQ_SCENE_FIREWORK) && fireworks_.detect(seen))
        return QV_AIQ_SCENE_FIREWORK;
    if (seen.wants(QV_AIQ_SCENE_LOW_LIGHT) && seen.isDarkerThan(kAboveLowLight))
        return QV_AIQ_SCENE_LOW_LIGHT;
    if (seen.wants(QV_AIQ_SCENE_LANDSCAPE) && dsd::isLandscape(seen))
        return QV_AIQ_SCENE_LANDSCAPE;
    if (seen.wants(QV_AIQ_SCENE_BACKLIGHT) && dsd::isBacklit(seen))
        return QV_AIQ_SCENE_BACKLIGHT;
    if (const qv_aiq_scene scene = print_.detect(seen))
        return scene;
    if (seen.wants(QV_AIQ_SCENE_ACTION) && action_.detect(seen, reported_ == QV_AIQ_SCENE_ACTION))
        return QV_AIQ_SCENE_ACTION;
    return QV_AIQ_SCENE_NONE;
}

} // namespace qv::aiq
