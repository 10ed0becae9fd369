/*
 * Builds test scenes with a known answer, runs a finder on them and counts what it got right.
 * makeScene tiles four backgrounds and, unless the scene is to stay empty, paints one face over
 * them and notes where its box and pupils ended up. measure spreads the scenes over threads,
 * compares each reported face with those notes and averages the counts. finderOf wraps a cascade
 * and a point model as such a finder, and report prints one line for the three kinds.
 */
#include "face/train/scenes.h"

#include "face/train/varied_face.h"

namespace qv::face::train {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

struct Scene {
    sim::Picture picture{kWidth, kHeight};
    float faceSide = 0;
    Vec faceCentre;
    Vec leftEye;
    Vec rightEye;
};

Vec vecOf(int x, int y)
{
    return {static_cast<float>(x), static_cast<float>(y)};
}

void paintBackground(sim::Picture& picture, const Box& tile, const sim::Picture& source, Random& random)
{
    // Source pixels for one tile pixel. The smaller ratio decides, so the source covers the tile
    // both ways: a source of 640 x 640 on a tile of 320 x 240 gives 2 and 2.67, hence a step of
    // 1.4 to 2.
    const Vec fitting = vecOf(source.width, source.height) / vecOf(tile.width(), tile.height());
    const float step = std::min(fitting.x, fitting.y) * uniform(random, 0.7, 1);
    // A negative step across mirrors the background.
    const Vec steps{random.chance(0.5) ? -step : step, step};
    const Vec centre = vecOf(source.width, source.height) * 0.5f;
    for (int y = tile.top; y < tile.bottom; ++y)
        for (int x = tile.left; x < tile.right; ++x)
            picture.at(x, y) =
                Camera()(sample(source, centre + vecOf(x - tile.centre().x, y - tile.centre().y) * steps), random);
}

void paintFace(Scene& scene, const VariedFace& face, const Camera& camera, float roll, Random& random)
{
    // Half the diagonal of the box is 0.71 sides, so a box stays practically inside the scene at
    // any roll. The largest face, 300 pixels, needs 210 on each side, which still fits the height
    // of 480.
    const float margin = 0.7f * scene.faceSide;
    scene.faceCentre = {uniform(random, margin, kWidth - margin), uniform(random, margin, kHeight - margin)};
    const Placement toScene = Placement::of(kBoxCentre, scene.faceCentre, scene.faceSide, roll);
    const Placement toFace = toScene.inverse();
    scene.leftEye = toScene(face[PupilL]);
    scene.rightEye = toScene(face[PupilR]);
    // Going over the scene's pixels and looking each up in the face leaves no holes, whatever the
    // scale and roll.
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Vec place = toFace(vecOf(x, y));
            // Skips what is further than one side from the middle of the box before the costly
            // shading.
            if ((place - kBoxCentre).squaredLength() > 1)
                continue;
            const VariedFace::Shade shade = face(place);
            std::uint8_t& pixel = scene.picture.at(x, y);
            // The face covers fully up to an outline of 1.225 and fades out by 1.375, so some of
            // its own surroundings come along.
            const float cover = ramp(1.3f - shade.outline, 0.15f);
            pixel = static_cast<std::uint8_t>(mix(pixel, camera(shade.brightness, random), cover) + 0.5f);
        }
    }
}

Scene makeScene(const DataSet& data, SceneKind kind, int index)
{
    // The seed depends on nothing but the kind and the index, so different finders are measured on
    // the same scenes as long as the data is the same.
    Random random = randomFor(static_cast<std::uint64_t>(kind) << 32, index);
    Scene scene;
    for (const Point corner :
         {Point{0, 0}, Point{kWidth / 2, 0}, Point{0, kHeight / 2}, Point{kWidth / 2, kHeight / 2}})
        paintBackground(scene.picture, Box{0, 0, kWidth / 2, kHeight / 2}.moved(corner), data.anyBackground(random),
                        random);
    if (kind == SceneKind::Empty)
        return scene;

    scene.faceSide = logUniform(random, 40, 300);
    const float blur = blurOfSize(scene.faceSide);
    if (kind == SceneKind::Plain) {
        // Plain scenes take the portraits in turn, starting over when there are more scenes than
        // portraits.
        const Portrait& portrait = data.portraits()[index % data.portraits().size()];
        // Blur is held at 0 or more here, so that a large plain face is not sharpened.
        paintFace(scene, VariedFace(portrait, std::max(0.0f, blur)), Camera(), 0, random);
    } else {
        const VariedFace face(data.anyPortrait(random), blur, data, random);
        const Camera camera = cameraFor(face, random);
        paintFace(scene, face, camera, boundedNormal(random, 8, 20), random);
    }
    return scene;
}

bool isTheFace(const Box& box, const Scene& scene)
{
    // For a face of 100 pixels, a box between 60 and 180 wide counts if its centre is less than 30
    // pixels off.
    const float ratio = static_cast<float>(box.width()) / scene.faceSide;
    const float distance = (vecOf(box.centre().x, box.centre().y) - scene.faceCentre).length();
    return distance < 0.3f * scene.faceSide && ratio > 0.6f && ratio < 1.8f;
}

bool hasTheEyes(const SeenFace& face, const Scene& scene)
{
    // Eyes 40 pixels apart may each be off by 4. Left is compared with left, so swapped eyes fail.
    const float tolerance = 0.1f * (scene.rightEye - scene.leftEye).length();
    return (vecOf(face.leftEye.x, face.leftEye.y) - scene.leftEye).length() <= tolerance &&
           (vecOf(face.rightEye.x, face.rightEye.y) - scene.rightEye).length() <= tolerance;
}

} // namespace

Accuracy measure(const Finder& finder, const DataSet& data, SceneKind kind, int scenes)
{
    std::vector<Accuracy> results(scenes);
    parallelFor(scenes, [&](int index) {
        const Scene scene = makeScene(data, kind, index);
        // Each scene writes to its own slot, so the threads need no lock; the sums are made after
        // they are done.
        Accuracy& result = results[index];
        for (const SeenFace& face : finder(scene.picture)) {
            // The kind is tested first because an empty scene has no face to compare with. One
            // face can be found once: a second box on it counts as false.
            if (kind == SceneKind::Empty || result.found > 0 || !isTheFace(face.box, scene)) {
                ++result.falseFaces;
                continue;
            }
            result.found = 1;
            result.eyesPlaced = hasTheEyes(face, scene);
        }
    });
    Accuracy sum;
    for (const Accuracy& result : results)
        sum = {sum.found + result.found, sum.falseFaces + result.falseFaces, sum.eyesPlaced + result.eyesPlaced};
    // Faces and false faces are shared out over the scenes, eyes over the found faces. With 900
    // found in 1000 scenes and 810 pairs of eyes right, both shares are 0.9. The floor of 1 avoids
    // a division by zero when nothing is found.
    return {sum.found / scenes, sum.falseFaces / scenes, sum.eyesPlaced / std::max(1.0, sum.found)};
}

void report(const char* name, const Finder& finder, const DataSet& data)
{
    constexpr int kScenes = 1000;
    const Accuracy plain = measure(finder, data, SceneKind::Plain, kScenes);
    const Accuracy varied = measure(finder, data, SceneKind::Varied, kScenes);
    const Accuracy empty = measure(finder, data, SceneKind::Empty, kScenes);
    progress("%s: plain faces %.1f%% (eyes %.1f%%), varied faces %.1f%% (eyes %.1f%%), false faces a scene %.3f (%.3f "
             "beside a face)",
             name, 100 * plain.found, 100 * plain.eyesPlaced, 100 * varied.found, 100 * varied.eyesPlaced,
             empty.falseFaces, (plain.falseFaces + varied.falseFaces) / 2);
}

Finder finderOf(const Cascade& cascade, const PointModel& points)
{
    // The models are captured by reference and must outlive the returned finder. The picture, the
    // classifier and the point finder are made anew in each call, so calls on several threads
    // share just the models.
    return [&](sim::Picture picture) {
        BrvBitmap image;
        image.wrap(picture.pixels.data(), {picture.width, picture.height}, Format::Grey, picture.width);
        FaceClassifier classifier(cascade);
        PointFinder pointFinder(points);
        std::vector<SeenFace> seen;
        for (const Face& face : StillSearch(classifier).search(image, std::array{0, 90, -90}, 0)) {
            const auto eyes = pointFinder.findPair(image, face.box, face.roll, FacePoint::LeftEye, FacePoint::RightEye);
            seen.push_back({face.box, eyes[0].position, eyes[1].position});
        }
        return seen;
    };
}

} // namespace qv::face::train
