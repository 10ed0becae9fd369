/*
 * Picks at most one scene from the faces of a frame. The widest face decides whether the frame is
 * a close-up, and only a close-up can become a baby or a low-light portrait. Movement in dim light
 * is tried after those, with or without a close-up. Nothing is kept between calls, so the result
 * rests on the Observation alone.
 */
#include "aiq/dsd/face_scenes.h"

#include <algorithm>
#include <cmath>

namespace qv::aiq::dsd {
namespace {

constexpr qv_aiq_scene kFaceScenes =
    QV_AIQ_SCENE_CLOSE_UP_PORTRAIT | QV_AIQ_SCENE_LOWLIGHT_PORTRAIT | QV_AIQ_SCENE_LOWLIGHT_ACTION | QV_AIQ_SCENE_BABY;

constexpr double kCloseUpSize = 2048;
constexpr std::int32_t kLowLightBrightness = 100;

/// The coordinates are unchecked, so their differences need more than 32 bits.
double difference(std::int32_t to, std::int32_t from)
{
    return static_cast<double>(to) - from;
}

double widthOf(const qv_face_record& face)
{
    return difference(face.right, face.left);
}

double heightOf(const qv_face_record& face)
{
    return difference(face.bottom, face.top);
}

bool isCloseUp(std::span<const qv_face_record> faces)
{
    // Needs at least one face, which faceScene checks first.
    const qv_face_record* widest = &faces.front();
    for (const qv_face_record& face : faces) {
        // Of equally wide faces the last wins, and its height then counts: after a face of 1000 by
        // 1500, one of 1000 by 2100 makes a close-up.
        if (widthOf(face) >= widthOf(*widest))
            widest = &face;
    }
    return std::max(widthOf(*widest), heightOf(*widest)) >= kCloseUpSize;
}

/// Judged by the best of the features that were found.
bool isSmallForDistance(const qv_face_record& face, double distanceMm)
{
    constexpr double kMaxFaceArea = 6000;
    constexpr double kMaxFeatureArea = 600;
    constexpr double kMaxEyeDistance = 1.5;
    if (!face.eyes_done)
        return widthOf(face) * heightOf(face) < kMaxFaceArea * distanceMm * distanceMm;

    const double eyesX = difference(face.eye2_x, face.eye1_x);
    const double eyesY = difference(face.eye2_y, face.eye1_y);
    // A mouth coordinate of 0 counts as a mouth that was not found, which leaves only the distance
    // between the eyes.
    if (face.mouth_x == 0 || face.mouth_y == 0)
        return std::hypot(eyesX, eyesY) < kMaxEyeDistance * distanceMm;
    // Half the cross product of the vectors from the first eye to the second and to the mouth.
    // Eyes 100 apart on a level, with the mouth 80 lower, give 100 * 80 / 2 = 4000.
    const double triangle =
        std::abs(eyesX * difference(face.mouth_y, face.eye1_y) - eyesY * difference(face.mouth_x, face.eye1_x)) / 2;
    return triangle < kMaxFeatureArea * distanceMm * distanceMm;
}

bool isBaby(const Observation& seen)
{
    constexpr int kMaxSceneChange = 10;
    constexpr int kMaxDistanceMm = 1500;
    return seen.sceneChange <= kMaxSceneChange && seen.distanceMm > 0 && seen.distanceMm <= kMaxDistanceMm &&
           std::ranges::any_of(seen.frame.faces(),
                               [&](const qv_face_record& face) { return isSmallForDistance(face, seen.distanceMm); });
}

bool isLowLightAction(const Observation& seen)
{
    constexpr int kMinSceneChange = 16;
    constexpr std::int32_t kMinBrightness = 51;
    constexpr std::int32_t kMaxBrightness = 199;
    const std::int32_t brightness = seen.frame.brightness();
    return seen.sceneChange >= kMinSceneChange && brightness >= kMinBrightness && brightness <= kMaxBrightness;
}

} // namespace

qv_aiq_scene faceScene(const Observation& seen)
{
    if (!seen.wants(kFaceScenes) || !seen.hasFaces())
        return QV_AIQ_SCENE_NONE;
    const bool closeUp = isCloseUp(seen.frame.faces());
    if (closeUp) {
        if (seen.wants(QV_AIQ_SCENE_BABY) && isBaby(seen))
            return QV_AIQ_SCENE_BABY;
        // When this portrait is wanted but the frame is not dark, low-light action still gets its
        // turn before the plain close-up.
        if (seen.wants(QV_AIQ_SCENE_LOWLIGHT_PORTRAIT)) {
            if (seen.isDarkerThan(kLowLightBrightness))
                return QV_AIQ_SCENE_LOWLIGHT_PORTRAIT;
        } else if (seen.wants(QV_AIQ_SCENE_CLOSE_UP_PORTRAIT)) {
            return QV_AIQ_SCENE_CLOSE_UP_PORTRAIT;
        }
    }
    if (seen.wants(QV_AIQ_SCENE_LOWLIGHT_ACTION) && isLowLightAction(seen))
        return QV_AIQ_SCENE_LOWLIGHT_ACTION;
    return closeUp ? QV_AIQ_SCENE_CLOSE_UP_PORTRAIT : QV_AIQ_SCENE_NONE;
}

} // namespace qv::aiq::dsd
