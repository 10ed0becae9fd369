/*
 * Finds the mean level that the picture should have and the total exposure that leads there.
 * levelsFor first fits the tuning's levels to the scene's brightness and the target mode. find()
 * then hands one target through a fixed chain, each step starting from the result of the one
 * before: highlights, shadows, mid-tone range, dark subject, faces, EV and the filter over time.
 * The steps predict by proportion: what is now at half the mean level will be at half the target.
 * Filters, the face offset and the target at zero EV last from call to call, while trace_ gathers
 * the intermediate results for the history.
 */
#include "aiq/ae/target.h"

#include "common/maths.h"

#include <algorithm>
#include <cmath>

namespace qv::aiq::ae {

namespace {

constexpr int kTopLevel = Histogram::kBins - 1;
// A floor in bins, so that dimming and bias cannot take the mid-tone and shadow levels down to
// black.
constexpr float kLeastUsefulLevel = 4;
constexpr int kLeastTarget = 2;
constexpr float kMaxStepOutOfBlack = 4;

/// Below this brightness the shadows may sink, by up to this share.
constexpr int kBrightScene = 2000;
constexpr float kMaxShadowSinking = 0.4f;

constexpr float kHighlightModeFactor = 0.25f;
constexpr float kShadowModeFactor = 1.3f;

constexpr std::uint32_t kMedianFrames = 7;
constexpr std::uint32_t kDarkSubjectFrames = 16;
constexpr std::uint32_t kDarkSubjectMemoryUs = 1000000;
constexpr float kTargetFramesPerSecond = 34;
constexpr std::uint32_t kMinimumFrames = 4;

float shadowFactor(const TargetTuning& tuning, std::int32_t brightness)
{
    // Below lowLightBrightness the darkness grows no further, and lowLightFactor does the rest.
    // With a lowLightBrightness of 500 the factor ends at 1 - 0.4 * 1500 / 2000 = 0.7.
    const int darkness = std::max(kBrightScene - std::max(brightness, tuning.lowLightBrightness), 0);
    return 1 - kMaxShadowSinking * static_cast<float>(darkness) / kBrightScene;
}

float lowLightFactor(const TargetTuning& tuning, std::int32_t brightness)
{
    if (brightness >= tuning.lowLightBrightness)
        return 1;
    // Equal limits would make the division below one by zero.
    if (tuning.lowLightBrightness == tuning.darkestBrightness)
        return tuning.darkestFactor;
    // Between limits of 500 and 100 with a darkest factor of 0.4, a brightness of 300 gives a
    // darkness of 0.5 and a factor of 0.7. Below 100 the darkness exceeds 1, and the maximum holds
    // the factor at 0.4.
    const float darkness = static_cast<float>(tuning.lowLightBrightness - brightness) /
                           static_cast<float>(tuning.lowLightBrightness - tuning.darkestBrightness);
    return std::max(1 - darkness * (1 - tuning.darkestFactor), tuning.darkestFactor);
}

float targetModeFactor(std::uint32_t targetMode)
{
    if (targetMode == QV_AIQ_TARGET_HIGHLIGHTS)
        return kHighlightModeFactor;
    return targetMode == QV_AIQ_TARGET_SHADOWS ? kShadowModeFactor : 1;
}

/// How much a face counts, 0..1, by its size.
double weightOf(const qv_face_record& face, float fullArea)
{
    // Converted before the subtraction, so that far apart edges cannot overflow an integer.
    const double width = static_cast<double>(face.right) - face.left;
    const double height = static_cast<double>(face.bottom) - face.top;
    const double area = width * height / (double{QV_AIQ_COORD_MAX} * double{QV_AIQ_COORD_MAX});
    // With a full area of 0.04, a face on 1% of the picture counts 0.25. A negative area, from
    // edges in the wrong order, counts nothing.
    return area < fullArea ? std::max(area, 0.0) / fullArea : 1;
}

} // namespace

float TargetFinder::Levels::trustIn(int level) const
{
    // With a lowest mid-tone of 40, levels up to 6.5 are lost and those from 26.5 on are clear.
    // The + 1 below keeps the ramp from losing its width when the mid-tone is low.
    const float lost = std::max(0.15f * lowestMidTone + 0.5f, 2.0f);
    const float clear = std::max(0.65f * lowestMidTone + 0.5f, lost + 1);
    return rampUp(static_cast<float>(level), lost, clear);
}

// The target filter is sized in frames from a time: half a second at 34 frames per second makes
// 17, and at least 1 is kept for very short times.
TargetFinder::TargetFinder(const TargetTuning& tuning, GridSize maxGrid, const tuning::Makernote& makernote)
    : tuning_(tuning), darkSubject_(maxGrid, makernote), medianFilter_(FilterKind::Mean, kMedianFrames),
      darkSubjectScore_(FilterKind::TimedTrimmedMean, kDarkSubjectFrames),
      targetFilter_(FilterKind::TimedTrimmedMean,
                    std::max(truncated(tuning.filterSeconds * kTargetFramesPerSecond), 1)),
      history_(makernote)
{
}

Target TargetFinder::find(const FrameStatistics& frame, const qv_aiq_ae_settings& settings, const Features& features,
                          bool gradual)
{
    const ChannelHistograms& metered = frame.histograms()->weighted;
    // Held at 1 because the later steps divide by it.
    const int level = trace_.level = std::max(metered.meanLevel, 1);
    const Levels levels = levelsFor(frame.filteredBrightness(), settings.target_mode);

    std::int32_t target = trace_.afterMidTones = protectHighlights(metered, level, levels);
    target = trace_.afterShadows = liftShadows(target, frame, level, levels);
    target = trace_.afterClamping =
        std::clamp(target, truncated(levels.lowestMidTone), truncated(levels.highestMidTone));
    // With any EV in force the detector does not run and its score filter gets no new entries.
    if (features.darkSubject && settings.ev == 0)
        target = liftDarkSubject(target, frame, level, levels);
    trace_.afterDarkSubject = target;
    if (features.facePriority)
        target = exposeForFaces(target, frame, level, levels);
    trace_.afterFaces = target;
    target = compensate(target, settings.ev);
    // The caller gets both values: `target` is what the frame should have in the end, `filtered`
    // what the next step aims at.
    const std::int32_t filtered = trace_.afterFiltering = filter(target, level, frame.timeUs(), gradual);

    // A level that is lost in the black would ask for a step of any size.
    const double step = static_cast<double>(filtered) / level;
    // An untrusted level limits the step to 4, a trusted one not at all: a step of 30 at a trust
    // of 0.5 becomes 17. Steps up to 4 pass unchanged.
    const double safeStep = std::lerp(std::min<double>(step, kMaxStepOutOfBlack), step, double{levels.trustIn(level)});
    trace_.nextTotal = truncated(frame.totalExposure() * safeStep);

    history_.add(trace_);
    return {level, target, filtered, trace_.nextTotal};
}

TargetFinder::Levels TargetFinder::levelsFor(std::int32_t brightness, std::uint32_t targetMode)
{
    const float dimming = lowLightFactor(tuning_, brightness);
    const float bias = targetModeFactor(targetMode);
    const auto dimmed = [dimming](float share) { return share * kTopLevel * dimming; };

    trace_.brightness = brightness;
    trace_.dimmedLowestMidTone = dimmed(tuning_.lowestMidTone);
    trace_.dimmedHighestMidTone = dimmed(tuning_.highestMidTone);
    // The target mode biases the lower bound and the shadows, but not the upper bound.
    trace_.biasedLowestMidTone = trace_.dimmedLowestMidTone * bias;
    // Ending one bin below the top leaves room for the upper bound, which is kept at least one bin
    // higher. A clamp with crossed bounds would be undefined, here and in find().
    trace_.lowestMidTone = std::clamp<float>(trace_.biasedLowestMidTone, kLeastUsefulLevel, kTopLevel - 1);
    trace_.highestMidTone = std::clamp<float>(trace_.dimmedHighestMidTone, trace_.lowestMidTone + 1, kTopLevel);
    trace_.shadowLevel =
        std::max(dimmed(tuning_.shadowLevel) * shadowFactor(tuning_, brightness) * bias, kLeastUsefulLevel);
    // Cut to a whole bin before dimming, the same bin that protectHighlights scales its allowance
    // by.
    trace_.highlightTarget = rounded(truncated(tuning_.highlightLevel * kTopLevel) * double{dimming});
    return {.highlight = trace_.highlightTarget,
            .lowestMidTone = trace_.lowestMidTone,
            .highestMidTone = trace_.highestMidTone,
            .shadow = trace_.shadowLevel,
            .lowestFace = dimmed(tuning_.lowestFaceLevel),
            .highestFace = dimmed(tuning_.highestFaceLevel),
            .darkSubject = dimmed(tuning_.darkSubjectLevel)};
}

std::int32_t TargetFinder::protectHighlights(const ChannelHistograms& metered, int level, const Levels& levels)
{
    // The last bin does not tell how far beyond white its light lies, so the clipped share stands
    // in for that. With 10% clipped, an allowance of 2 and a highlight bin of 240, the highlight
    // is taken to lie 48 bins higher. The divisor is held at 1 for an empty histogram.
    const double clippedShare = static_cast<double>(metered.luma.bins.back()) / std::max(metered.luma.total(), 1u);
    const double beyondWhite =
        rounded(clippedShare * tuning_.highlightAllowance * truncated(tuning_.highlightLevel * kTopLevel));
    const auto highlightOf = [&](const Histogram& histogram) {
        return std::max(truncated(histogram.percentile(tuning_.highlightPercentile) + beyondWhite), 1);
    };
    trace_.lumaHighlight = highlightOf(metered.luma);
    trace_.channelHighlight = highlightOf(metered.combined);

    // The brighter of the two decides, so a highlight in just one of the histograms is protected
    // as well.
    const double highlight = std::max(trace_.lumaHighlight, trace_.channelHighlight);
    // A mean of 50 with highlights at 200 and a highlight target of 240 may rise to 60.
    const double target = std::max(truncated(static_cast<double>(level) * levels.highlight / highlight), 1);
    const double trust = levels.trustIn(level);
    // In a nearly black frame the ratio of highlight to mean says little, so the target leans
    // towards the lowest mid-tone as trust falls.
    return trust > 0 ? rounded(std::lerp(double{levels.lowestMidTone}, target, trust))
                     : truncated(levels.lowestMidTone);
}

std::int32_t TargetFinder::liftShadows(std::int32_t target, const FrameStatistics& frame, int level,
                                       const Levels& levels)
{
    const std::int32_t median = frame.histograms()->weighted.luma.percentile(kMedian);
    // Pushed before any return, so that the filter sees each frame that find() is called for.
    medianFilter_.push(median);
    trace_.median = median;
    // Once seven medians are in, the larger of their mean and the present one counts. A sudden
    // drop of the median therefore does not raise the target at once.
    if (medianFilter_.count() == kMedianFrames)
        trace_.median = std::max(medianFilter_.value().value_or(0), median);

    // The mean level at which the median would reach the shadow level: for a shadow level of 30, a
    // mean of 60 and a median of 20 that is 90. The product is taken in 64 bits.
    const auto targetForMedian = [&](float shadow) {
        return saturate<std::int32_t>(std::int64_t{truncated(shadow)} * level / trace_.median);
    };
    if (target >= targetForMedian(levels.shadow))
        return target;
    // Shadows around a bright centre matter less.
    return std::max(target, targetForMedian(levels.shadow / std::max(frame.centreRatio(), 1.0f)));
}

std::int32_t TargetFinder::liftDarkSubject(std::int32_t target, const FrameStatistics& frame, int level,
                                           const Levels& levels)
{
    const DarkSubject subject = darkSubject_.detect(frame);
    // Scores of 0 are pushed too, so that an earlier subject fades out of the filter.
    darkSubjectScore_.push(subject.score, {frame.timeUs(), kDarkSubjectMemoryUs, kMinimumFrames});
    const double score = darkSubjectScore_.value().value_or(0);
    if (score <= 0 || subject.meanLevel <= 0)
        return target;

    // With a target of 60, a mean of 40 and a subject at 20, the subject would come to 30. A
    // wanted level of 45 asks for a lift of 1.5, which a score of 0.5 turns into 1.25, for a
    // target of 75. The lift is held at 1 or more, so this step does not darken.
    const double predicted = std::max(static_cast<double>(target) / level * subject.meanLevel, 1.0);
    const double lift = std::max(levels.darkSubject / predicted, 1.0);
    return std::min(truncated(target * std::lerp(1.0, lift, score)), kTopLevel);
}

std::int32_t TargetFinder::exposeForFaces(std::int32_t target, const FrameStatistics& frame, int level,
                                          const Levels& levels)
{
    // New faces start the offset afresh. A frame without faces keeps the last one until
    // remembersFace runs out, so a face lost for a moment does not make the exposure jump.
    if (!frame.faces().empty()) {
        faceOffset_ = 0;
        faceTimeUs_ = frame.timeUs();
    }
    for (const qv_face_record& face : frame.faces()) {
        // A face smaller than a cell may map to no cell, and then has no level; a mean over no cells divides by zero.
        const std::optional<int> luma = frame.regionLuma({face.left, face.top, face.right, face.bottom});
        if (!luma)
            continue;
        const double faceLevel = std::max(*luma, 1);
        const double predicted = rounded(faceLevel * target / level);
        double faceTarget = target;
        if (predicted < levels.lowestFace)
            faceTarget = rounded(target * double{levels.lowestFace} / faceLevel);
        else if (predicted > levels.highestFace)
            faceTarget = rounded(target * double{levels.highestFace} / faceLevel);
        // Each face is judged against the same incoming target and the offsets add up, so a dark
        // and a bright face can cancel out. With target and mean at 60, a face at 30 and a least
        // face level of 45, the face asks for 90; at a weight of 0.5 it adds 15.
        faceOffset_ = rounded(faceOffset_ + (faceTarget - target) * weightOf(face, tuning_.fullFaceArea));
    }
    if (!remembersFace(frame.timeUs()))
        return target;
    return std::clamp(truncated(static_cast<double>(target) + faceOffset_), 1, kTopLevel - 1);
}

/// While EV is not 0 the target stays as it was before. Otherwise highlight protection would undo the compensation.
std::int32_t TargetFinder::compensate(std::int32_t target, float ev)
{
    if (ev == 0 || !targetAtZeroEv_)
        targetAtZeroEv_ = target;
    // Each EV step doubles or halves the target. The tuning's offset applies at an EV of 0 too.
    return std::clamp(truncated(*targetAtZeroEv_ * std::exp2(double{tuning_.evOffset} + ev)), kLeastTarget, kTopLevel);
}

std::int32_t TargetFinder::filter(std::int32_t target, int level, std::uint64_t nowUs, bool gradual)
{
    // The reset also keeps a later gradual call from averaging over the time before the jump.
    if (!gradual) {
        targetFilter_.reset();
        return target;
    }
    targetFilter_.push(target, {nowUs, saturate<std::uint32_t>(tuning_.filterSeconds * 1e6), kMinimumFrames});
    // From a level of 50 with a target of 60, a filtered value of 80 would overshoot and gives way
    // to 60, while one of 55 is taken.
    const std::int32_t filtered = targetFilter_.value().value_or(target);
    // The past may slow the exposure down, but not lead it further than the present asks.
    return std::abs(level - target) < std::abs(level - filtered) ? target : filtered;
}

} // namespace qv::aiq::ae
