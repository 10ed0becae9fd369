/*
 * Renders frames of varied faces with known landmarks and trains each point detector on them, one
 * stage after another. A stage learns only from patches that the stages before it accept, so their
 * features must be final before its samples are gathered. The learner's floating-point costs then
 * become small integer votes, shifted until enough positives pass the stage's threshold. The
 * result is the bytes of all the features, detector by detector. All randomness comes from one
 * seed, and parallel jobs have generators of their own, so the scheduling of threads does not
 * affect the outcome.
 */
#include "face/train/point_trainer.h"

#include "face/src/point_finder.h"
#include "face/src/resample.h"
#include "face/train/learner.h"
#include "face/train/varied_face.h"

#include <utility>

namespace qv::face::train {
namespace {

constexpr int kFrames = 50'000;

/// The part of the face frame that any trained detector reads.
constexpr Box kFramed{28, 16, 112, 126};

// The last stage accepts a disc of some 17 places, enough for a good cluster. A rejection makes the scan skip places,
// so the stages before it accept a band that is wider than a skip.
constexpr Vec kAcceptedRadii{2.2f, 2.2f};
constexpr Vec kEarlyRadii{3.8f, 2.4f};
// Places between 1 and 1.35 times the radii are used as neither kind, so the learner need not
// separate patches that hardly differ. In the last stage these lie 2.2 to 2.97 pixels from the
// aim.
constexpr float kRejectedBeyond = 1.35f; ///< times the accepted radii
constexpr double kEarlyRecall = 0.99;
constexpr double kLastRecall = 0.8;

/// The root mean square of the votes: small against the thresholds, but enough to outweigh their rounding.
constexpr float kVoteSpread = 2;
// The weight of a table of average strength; a byte leaves room for tables nearly eight times as
// strong.
constexpr float kMeanWeight = 32;

struct Target {
    FacePoint point;
    Landmark landmark;
    int frames;
    const char* name;
};

/// The two points that sessions ask for get the most training.
constexpr Target kTargets[] = {
    {FacePoint::LeftEye, PupilL, kFrames, "eye"},
    {FacePoint::LeftBrowInner, BrowInnerL, kFrames / 10, "inner end of the brow"},
    {FacePoint::LeftBrowMiddle, BrowMiddleL, kFrames / 10, "middle of the brow"},
    {FacePoint::LeftBrowOuter, BrowOuterL, kFrames / 10, "outer end of the brow"},
    {FacePoint::LeftEyeInner, EyeInnerL, kFrames / 10, "inner corner of the eye"},
    {FacePoint::LeftEyeOuter, EyeOuterL, kFrames / 10, "outer corner of the eye"},
    {FacePoint::NoseBase, NoseBase, kFrames / 10, "base of the nose"},
    {FacePoint::LeftMouthCorner, MouthL, kFrames / 2, "corner of the mouth"},
    {FacePoint::UpperLip, LipTop, kFrames / 10, "upper lip"},
    {FacePoint::LowerLip, LipBottom, kFrames / 10, "lower lip"},
};

/// A face as the point finder sees it.
struct Frame {
    BrvBitmap pixels; ///< kFramed
    Landmarks marks;  ///< in the face frame
};

Vec vecOf(Point point)
{
    return {static_cast<float>(point.x), static_cast<float>(point.y)};
}

/// Anything but a face, down to a flat area: a caller's box may hold that, and must then get a low score.
Frame makeFacelessFrame(const DataSet& data, Random& random)
{
    // So far off that every place in a detector's range is beyond the radii: such frames give
    // negatives only.
    constexpr Vec kNowhere{-100, -100};
    Frame frame{BrvBitmap(kFramed.size()), {}};
    frame.marks.fill(kNowhere);
    const Texture texture(data, random);
    const float contrast = random.chance(0.3) ? 0 : logUniform(random, 2, 255);
    for (int y = 0; y < kFramed.height(); ++y)
        for (int x = 0; x < kFramed.width(); ++x)
            frame.pixels.row(y)[x] = static_cast<std::uint8_t>(contrast * texture(vecOf({x, y}) * (1.0f / 80)));
    return frame;
}

Frame makeFrame(const DataSet& data, Random random)
{
    if (random.chance(0.04))
        return makeFacelessFrame(data, random);
    const int side = static_cast<int>(logUniform(random, 30, 100));
    const Box box = Box{0, 0, side, side}.moved({side / 4, side / 4});
    // The warp does not filter, so a larger face differs from the largest here only in being sharper.
    const float blur = blurOfSize(static_cast<float>(side)) - uniform(random, -0.3, 0.5);
    const VariedFace face(data.anyPortrait(random), std::min(2.0f, blur), data, random);

    // The centre of the box falls near the centre of the face, not on it, and the face is also
    // scaled and tilted a little, so the detectors learn to cope with an imprecise box.
    const Vec misplaced = kBoxCentre + Vec{random.normal(0.03f), random.normal(0.03f)};
    const float scale = std::exp(random.normal(0.1f)) / static_cast<float>(side);
    const Placement toFace = Placement::of(vecOf(box.centre()), misplaced, scale, boundedNormal(random, 11, 28));
    sim::Picture picture = photograph(face, side * 8 / 5, toFace, random);

    BrvBitmap image;
    image.wrap(picture.pixels.data(), {picture.width, picture.height}, Format::Grey, picture.width);
    const Similarity toImage = faceFrameToImage(box, 0, image.size());
    Frame frame{BrvBitmap(kFramed.size()), {}};
    warpLuma(frame.pixels, image, toImage.withOrigin({kFramed.left, kFramed.top}));

    // The marks must go through the mapping that warped the pixels, so it is rebuilt from two
    // corners of the frame. If these lie twice as far apart in the image as in the frame,
    // pixelsPerUnit is 2 and the scale to the frame 0.5.
    const Vec corner = vecOf(toImage(kFrameCorner1));
    const float pixelsPerUnit = (vecOf(toImage(kFrameCorner2)) - corner).x / (kFrameCorner2.x - kFrameCorner1.x);
    const Placement toFrame = Placement::of(corner, vecOf(kFrameCorner1), 1 / pixelsPerUnit, 0);
    for (const Target& target : kTargets)
        frame.marks[target.landmark] = toFrame(toFace.inverse()(face[target.landmark]));
    return frame;
}

/// Features whose blocks lie within the patch. The finest are thinned out, as their neighbours say much the same.
std::vector<PointFeature> candidatesFor(Size patch)
{
    const bool large = patch.width * patch.height > 400;
    std::vector<PointFeature> candidates;
    for (int level = 0; level < kBlockLevels; ++level) {
        const int reach = BlockPatterns::reach(level);
        for (int row = reach; row < patch.height - reach; ++row) {
            for (int column = reach; column < patch.width - reach; ++column) {
                // In a large patch, level 0 keeps one place in four and level 1 every second one,
                // like a chessboard. A patch of 20 by 20 has just 400 places and is not thinned.
                const bool thinned = level == 0 ? row % 2 || column % 2 : level == 1 && (row + column) % 2;
                if (!(large && thinned))
                    candidates.push_back({static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row),
                                          static_cast<std::uint8_t>(level)});
            }
        }
    }
    return candidates;
}

// Trains one detector in place. Feature numbers in the tables are indices into candidates_, so
// samples, tables and quantised features all rely on that list keeping its order. The detector,
// the frames and the generator are borrowed and must outlive the trainer.
class DetectorTrainer {
public:
    DetectorTrainer(PointDetector& detector, std::span<const Frame> frames, Landmark landmark, Random& random)
        : detector_(detector), frames_(frames), landmark_(landmark), random_(random),
          candidates_(candidatesFor(detector.patch))
    {
    }

    void run()
    {
        for (stage_ = 0; stage_ < std::ssize(detector_.stages); ++stage_) {
            gatherSamples();
            const Problem problem{positives_, negatives_, kPatternCount};
            Tables tables = selectFeatures(problem, {}, detector_.stages[stage_].featureCount, random_);
            // Fewer frames get a stronger pull towards zero: 50,000 give 0.00016 and 5,000 give
            // 0.0016.
            const float decay = 8 / static_cast<float>(frames_.size());
            fit(tables, problem, {.steps = 12 * (positives_.size() + negatives_.size()), .decay = decay}, random_);
            placeOnThreshold(tables);
        }
    }

private:
    static constexpr int kPositivesPerFrame = 5;
    static constexpr int kNegativesPerFrame = 8;

    bool isLastStage() const { return stage_ + 1 == std::ssize(detector_.stages); }

    void gatherSamples()
    {
        constexpr int kFramesPerJob = 200;
        // Only whole jobs run, so the number of frames should be a multiple of 200.
        const int jobs = static_cast<int>(frames_.size()) / kFramesPerJob;
        const std::uint64_t seed = random_.bits();
        positives_ = negatives_ = Samples(static_cast<int>(candidates_.size()));
        std::vector<Samples> positives(jobs, positives_);
        std::vector<Samples> negatives(jobs, negatives_);
        parallelFor(jobs, [&](int job) {
            Random random = randomFor(seed, job);
            for (const Frame& frame : frames_.subspan(job * kFramesPerJob, kFramesPerJob))
                sampleFrame(frame, positives[job], negatives[job], random);
        });
        // Joining in the order of the jobs gives the samples the same order on every run, and the
        // exchange frees each job's rows as soon as they are copied.
        for (int job = 0; job < jobs; ++job) {
            positives_.append(std::exchange(positives[job], Samples()));
            negatives_.append(std::exchange(negatives[job], Samples()));
        }
    }

    void sampleFrame(const Frame& frame, Samples& positives, Samples& negatives, Random& random) const
    {
        const Box area = detector_.searchArea();
        BrvBitmap crop;
        crop.wrap(frame.pixels.row(area.top - kFramed.top) + area.left - kFramed.left, area.size(), Format::Grey,
                  frame.pixels.stride());
        BlockPatterns patterns;
        patterns.compute(crop);

        // The finder rounds its mean down, so it is aimed half a pixel further.
        const Vec aim = frame.marks[landmark_] + Vec{0, 0.5f};
        const Vec radii = isLastStage() ? kAcceptedRadii : kEarlyRadii;
        std::vector<Point> near;
        std::vector<Point> far;
        for (int y = 0; y <= detector_.range.height(); ++y) {
            for (int x = 0; x <= detector_.range.width(); ++x) {
                // Dividing by the radii turns the ellipse into a unit circle. With 2.2 both ways,
                // a place 2 pixels to the side of the aim gives 0.91 and is near; at 3 pixels it
                // gives 1.36 and is far.
                const float distance =
                    ((vecOf({detector_.range.left + x, detector_.range.top + y}) - aim) / radii).length();
                if (distance <= 1 || distance > kRejectedBeyond)
                    (distance <= 1 ? near : far).push_back({x, y});
            }
        }
        addSome(positives, patterns, near, kPositivesPerFrame, random);
        addSome(negatives, patterns, far, kNegativesPerFrame, random);
    }

    /// Adds up to `count` of those patches that the earlier stages accept.
    void addSome(Samples& samples, const BlockPatterns& patterns, std::vector<Point>& origins, int count,
                 Random& random) const
    {
        while (count > 0 && !origins.empty()) {
            // Moving the pick to the back lets it be removed cheaply, so that no place is drawn
            // twice.
            std::swap(origins.back(), origins[random.bits() % origins.size()]);
            const Point origin = origins.back();
            origins.pop_back();
            const auto accepts = [&](const PointStage& stage) {
                return patterns.response(stage, origin) > stage.threshold;
            };
            // The first stage has none before it and takes every place; a later one may run out of
            // places before it has enough.
            if (!std::all_of(detector_.stages.begin(), detector_.stages.begin() + stage_, accepts))
                continue;
            std::uint16_t* codes = samples.add();
            for (const PointFeature& feature : candidates_)
                *codes++ =
                    static_cast<std::uint16_t>(patterns.at(feature.level, origin + Point{feature.column, feature.row}));
            --count;
        }
    }

    /// Finds the least offset of all votes at which enough positives pass the stage.
    void placeOnThreshold(const Tables& tables)
    {
        PointStage& stage = detector_.stages[stage_];
        // Raising the offset raises the votes, so the range can be halved: 14 rounds narrow the 16
        // between the limits to about 0.001.
        float low = -8;
        float high = 8;
        for (int halving = 0; halving < 14; ++halving) {
            const float offset = (low + high) / 2;
            stage.features = quantised(tables, offset);
            // A recall of 0.99 asks for the response that 1% of the positives do not exceed. If
            // even that is above the threshold, the stronger ones pass too.
            const int weakest = quantile(responses(stage, tables), 1 - (isLastStage() ? kLastRecall : kEarlyRecall));
            (weakest > stage.threshold ? high : low) = offset;
        }
        // The last offset tried may have failed, so the features are made again from high, which
        // moves only to offsets that passed.
        stage.features = quantised(tables, high);
    }

    /// A table's weight carries its strength, so that every table uses the same few votes.
    std::vector<PointFeature> quantised(const Tables& tables, float offset) const
    {
        std::vector<float> strengths;
        float meanStrength = 0;
        for (int index = 0; index < std::ssize(tables.features); ++index) {
            float squares = 0;
            for (const float entry : tables.table(index))
                squares += entry * entry;
            strengths.push_back(std::sqrt(squares / kPatternCount));
            meanStrength += strengths.back() / static_cast<float>(tables.features.size());
        }

        std::vector<PointFeature> features;
        for (int index = 0; index < std::ssize(tables.features); ++index) {
            PointFeature& feature = features.emplace_back(candidates_[tables.features[index]]);
            const float weight = std::clamp(std::round(kMeanWeight * strengths[index] / meanStrength), 1.0f, 255.0f);
            // Dividing by the rounded weight makes weight times votesPerCost the same for every
            // table. With a mean strength of 0.25, a table of strength 0.5 has weight 64 and -4
            // votes per cost, and one of 0.25 has 32 and -8: both make -256. The minus sign turns
            // costs into votes in favour.
            const float votesPerCost = -kVoteSpread * kMeanWeight / (weight * meanStrength);
            feature.weight = static_cast<std::uint8_t>(weight);
            for (int pattern = 0; pattern < kPatternCount; ++pattern) {
                // The tables' bias is not carried over; the offset takes its place.
                const float vote = offset + votesPerCost * tables.table(index)[pattern];
                feature.votes[pattern] = static_cast<std::int8_t>(std::clamp(std::round(vote), -127.0f, 127.0f));
            }
        }
        return features;
    }

    std::vector<int> responses(const PointStage& stage, const Tables& tables) const
    {
        std::vector<int> all(std::min(positives_.size(), 50'000));
        // The stage numbers its features as the tables do, but a sample's row has a code for every
        // candidate, hence the look-up in between.
        for (int sample = 0; sample < std::ssize(all); ++sample)
            all[sample] = stage.response([&](int index) { return positives_[sample][tables.features[index]]; });
        return all;
    }

    PointDetector& detector_;
    std::span<const Frame> frames_;
    Landmark landmark_;
    Random& random_;
    std::vector<PointFeature> candidates_;
    int stage_ = 0;
    Samples positives_;
    Samples negatives_;
};

} // namespace

std::vector<std::uint8_t> trainPoints(const DataSet& data, std::uint64_t seed)
{
    progress("Framing %d faces", kFrames);
    Random random(seed);
    const std::uint64_t frameSeed = random.bits();
    std::vector<Frame> frames(kFrames);
    parallelFor(kFrames, [&](int index) { frames[index] = makeFrame(data, randomFor(frameSeed, index)); });

    std::vector<std::uint8_t> table;
    for (PointDetector& detector : untrainedPointDetectors()) {
        // The search is taken to succeed, so a new detector needs an entry in kTargets for its
        // point.
        const Target& target = *std::find_if(std::begin(kTargets), std::end(kTargets),
                                             [&](const Target& other) { return other.point == detector.point; });
        progress("Learning the %s", target.name);
        // The generator runs on from one detector to the next, so a change to one also alters the
        // training of those after it.
        DetectorTrainer(detector, std::span(frames).first(target.frames), target.landmark, random).run();
        // Features follow one another without counts or separators, and thresholds are not
        // written, so a reader must go through detectors and stages in this same order.
        for (const PointStage& stage : detector.stages) {
            const Bytes bytes = bytesAt(stage.features.data(), stage.features.size() * sizeof(PointFeature));
            table.insert(table.end(), bytes.begin(), bytes.end());
        }
    }
    return table;
}

} // namespace qv::face::train
