/*
 * Each run passes through the same stages: describe() gathers the inputs, decide() picks a total
 * exposure and a flash state, apply() turns them into time, gains and register codes, record()
 * writes the makernote, and remember() keeps what the next run compares against. Between runs,
 * course_ holds the goal and the step towards it, and last_ holds the previous inputs and results.
 * Until apply() writes the exposure, the output still shows that of the run before, and decide()
 * relies on this. Brackets take the same path with an output for each entry, but share course_ and
 * last_.
 */
#include "aiq/ae/auto_exposure.h"

#include "aiq/ae/bracket.h"
#include "aiq/statistics/statistics_handler.h"
#include "common/status.h"

#include <algorithm>
#include <cmath>

namespace qv::aiq {

using namespace ae;

namespace {

// Stands until compute() learns an f-number from the camera model.
constexpr float kUnknownAperture = -1;
constexpr std::int8_t kFullFlashPower = 100;

constexpr qv_mkn_dnid kDigitalGainRecord = 27;
constexpr qv_mkn_dnid kTotalRecord = 57;
constexpr qv_mkn_dnid kTimeRecord = 58;
constexpr qv_mkn_dnid kAnalogGainRecord = 59;
constexpr qv_mkn_dnid kApertureRecord = 60;
constexpr qv_mkn_dnid kIsoRecord = 61;
constexpr qv_mkn_dnid kFlickerModesRecord = 127;
constexpr qv_mkn_dnid kFlagsRecord = 143;

void registerPercentiles(StatisticsHandler& statistics, std::span<const float> fractions)
{
    // A percentile that finds no room makes construction fail, rather than leaving later runs to
    // look for a value that is not there.
    for (const float fraction : fractions) {
        if (!statistics.registerPercentile(fraction))
            throw Error(QV_ERR_NO_MEMORY);
    }
}

/// Whether the frame was exposed as `output` says.
bool shows(const FrameStatistics& frame, const qv_aiq_ae_output& output)
{
    // Either match is enough: all four register codes, or else the time and both gains, compared
    // exactly. A frame that carries neither never matches.
    const qv_aiq_sensor_exposure* codes = frame.sensorExposure();
    const qv_aiq_sensor_exposure& sent = *output.sensor_exposure;
    if (codes && codes->fine_integration == sent.fine_integration &&
        codes->coarse_integration == sent.coarse_integration && codes->analog_gain_code == sent.analog_gain_code &&
        codes->digital_gain_code == sent.digital_gain_code)
        return true;
    const qv_aiq_exposure* exposure = frame.exposure();
    return exposure && exposure->exposure_time_us == output.exposure->exposure_time_us &&
           exposure->analog_gain == output.exposure->analog_gain &&
           exposure->digital_gain == output.exposure->digital_gain;
}

/// Whether a still is only being prepared, and so is still exposed by the preview's program.
bool isPreparing(bool converged, std::uint32_t flashState)
{
    // With flash off, a still leaves this phase once it has converged. The main flash and the
    // torch do not count as preparing.
    return flashState == QV_AIQ_FLASH_PRE || flashState == QV_AIQ_FLASH_STILL_HOLD ||
           (flashState == QV_AIQ_FLASH_OFF && !converged);
}

} // namespace

/// What holds throughout one run.
struct AutoExposure::Run {
    // Holds references to the arguments of run(), so it must not outlive that call.
    const FrameStatistics* frame; ///< may be null
    const qv_aiq_ae_settings& settings;
    qv_aiq_ae_output& output;
    Features features;
    ManualExposure manual;
    std::optional<SensorClock> clock;
    bool still;
    bool held; ///< the frame was taken while focus wanted the assist light
    bool isNewFrame;
    bool gradual; ///< the exposure eases towards its goal rather than jumping there
};

// Members are initialised in the order of their declaration. tuning_ and metering_ must therefore
// stay declared before the members that are built from them.
AutoExposure::AutoExposure(const tuning::CalibrationSet& calibration, const PersistentData& aiqd,
                           StatisticsHandler& statistics, const tuning::Makernote& makernote)
    : tuning_(calibration.records.exposure), camera_(calibration.cmc), makernote_(makernote),
      target_(tuning_.target, statistics.maxGrid(), makernote), smoother_(tuning_.convergence.smoothingGain),
      flicker_(tuning_.defaultFlickerMode, aiqd, statistics.maxGrid()), flash_(tuning_.preFlashFrames),
      deadBand_(tuning_.convergence.deadBand), weightMap_(metering_.map())
{
    // In this order: when the list runs out of room, it decides which of them the other algorithms still find.
    registerPercentiles(statistics, std::array{tuning_.target.highlightPercentile});
    registerPercentiles(statistics, kContrastPercentiles);
    registerPercentiles(statistics, kDynamicRangePercentiles);
    registerPercentiles(statistics, std::array{TargetFinder::kMedian, DarkSubjectDetector::kSeedPercentile});
    registerPercentiles(statistics, DarkSubjectDetector::kValleyPercentiles);

    exposure_.exposure_time_us = tuning_.initialTimeUs;
    exposure_.analog_gain = tuning_.initialAnalogGain;
    exposure_.digital_gain = tuning_.initialDigitalGain;
    exposure_.aperture = kUnknownAperture;
    // The starting total comes from the initial time and gains, so these must be set first. base
    // stays empty, which tells stepTowards() and interpolated() that no step has been made yet.
    course_.goal = course_.current = exposure_.total_exposure = camera_.totalOf(exposure_);

    // output_ points into this object, so a copy would point at the original's members; that is
    // why copying is deleted.
    output_.weight_map = &weightMap_;
    output_.exposure = &exposure_;
    output_.sensor_exposure = &sensorExposure_;
    output_.flash = &flashSetting_;
    output_.flicker_mode = QV_AIQ_FLICKER_AUTO;
    linkBracketSet(bracketSet_);
}

qv_status AutoExposure::bracket(const FrameStatistics* frame, const qv_aiq_ae_bracket_request& request)
{
    // The first error ends the loop, and the entries after it are not run. Every entry also moves
    // course_ and last_, so a bracket is not invisible to the run that follows it.
    qv_status status = planBracket(request, bracketSet_);
    for (int i = 0; status == QV_OK && i < bracketSet_.count; ++i) {
        qv_aiq_ae_bracket_entry& entry = bracketSet_.entries[i];
        status = run(frame, bracketSettings(entry.exposure, request.sensor_timing), entry.output);
    }
    return status;
}

qv_status AutoExposure::run(const FrameStatistics* frame, const qv_aiq_ae_settings& settings, qv_aiq_ae_output& output)
{
    // Checked before any state changes: a NaN or infinity would otherwise be carried into last_
    // and the computed totals.
    if (!std::isfinite(settings.ev) || !std::isfinite(settings.manual_analog_gain))
        return QV_ERR_ARGUMENT;
    // Succeeds without touching the output, which for output() keeps the initial exposure from the
    // constructor.
    if (!tuning_.enabled)
        return QV_OK;

    // Has to precede remember(), because isNewFrame and gradual are comparisons with the previous
    // run.
    const Run run = describe(frame, settings, output);
    // May reset phase and converged, both of which decide() reads.
    countHeldFrames(run);
    if (!run.still)
        flash_.endSequence();
    // Must be settled before apply(), since plan() fits the exposure time to this mode.
    output.flicker_mode = flicker_.modeFor(settings.flicker_mode, run.frame, run.clock);
    apply(decide(run), run);
    record(run);
    remember(run);
    return QV_OK;
}

AutoExposure::Run AutoExposure::describe(const FrameStatistics* frame, const qv_aiq_ae_settings& settings,
                                         qv_aiq_ae_output& output) const
{
    // A preview must not follow the flash frames of a still.
    if (frame && (settings.frame_kind == QV_AIQ_FRAME_PREVIEW || settings.frame_kind == QV_AIQ_FRAME_CONTINUOUS))
        frame = &frame->primary();
    const bool still = settings.frame_kind == QV_AIQ_FRAME_STILL;
    const bool held = frame && frame->held();
    // isNewFrame is false when the same statistics are used again. gradual compares EV exactly, so
    // the smallest change makes the exposure jump in that run.
    return {.frame = frame,
            .settings = settings,
            .output = output,
            .features = tuning_.features.overriddenBy(settings.switches),
            .manual = camera_.manualExposureOf(settings),
            .clock = SensorClock::of(settings.sensor_timing),
            .still = still,
            .held = held,
            .isNewFrame = frame && frame->timeUs() != last_.frameTimeUs,
            .gradual = !still && !held && settings.ev == last_.ev};
}

/// Focus waits for the exposure under its assist light: that gets a few computations and then counts as converged.
void AutoExposure::countHeldFrames(const Run& run)
{
    if (!run.held) {
        heldFrames_ = 0;
        return;
    }
    // The first run under the assist light drops the old verdict and sets phase to 0, which lets
    // decide() get through to a fresh computation.
    if (heldFrames_ == 0) {
        run.output.converged = 0;
        course_.phase = 0;
    } else if (heldFrames_ > tuning_.convergence.interpolationFrames * tuning_.convergence.heldCycleLimit) {
        // With the defaults the limit is 2 * 3 = 6. The counter grows after this test, so the
        // eighth held run in a row is the first to be declared converged. Runs count here, not new
        // frames.
        run.output.converged = 1;
    }
    ++heldFrames_;
}

// ---- The total exposure and the flash

AutoExposure::Decision AutoExposure::decide(const Run& run)
{
    // The cases are tried in order of priority. Manual time and gain together settle the total, so
    // the statistics are not consulted and course_ stays as it was: 10000 us at gain 2 gives
    // 20000.
    if (run.manual.timeUs && run.manual.gain) {
        run.output.distance = 0;
        run.output.converged = 1;
        const std::uint32_t flashWhenOn = run.still ? QV_AIQ_FLASH_MAIN : QV_AIQ_FLASH_TORCH;
        return {truncated(*run.manual.timeUs * double{*run.manual.gain}),
                run.settings.flash_mode == QV_AIQ_FLASH_MODE_ON ? flashWhenOn : std::uint32_t{QV_AIQ_FLASH_OFF}};
    }
    // holdsStill() comes last, so it is asked only for a still that has a frame and whose flash is
    // not switched off. For a frame already seen, the difference passed is 0.
    if (run.still && run.frame && run.features.stillHold && run.settings.flash_mode != QV_AIQ_FLASH_MODE_OFF &&
        flash_.holdsStill(run.frame->timeUs() - last_.frameTimeUs))
        return {course_.current, QV_AIQ_FLASH_STILL_HOLD};

    // Under the assist light, the goal and the flash state are held between computations, and for
    // good once converged.
    if (run.held && (run.output.converged || course_.phase != 0)) {
        flash_.limitPreFlash(course_.goal);
        return {course_.goal, last_.flashState};
    }
    // The first run after the assist light computes no new target: it keeps the current total,
    // decides the flash afresh and restarts the cycle.
    if (last_.held && !run.held) {
        course_.phase = 0;
        return {course_.current, decideFlash(run, course_.current)};
    }
    // isTimeToCompute() dereferences the frame, so the null test must come first. Between
    // computations a still takes the whole goal, while other kinds stay with the current step.
    if (!run.frame || !isTimeToCompute(run))
        return {run.still ? course_.goal : course_.current, last_.flashState};
    // Without histograms or a positive total there is nothing to measure a correction from.
    if (!run.frame->histograms() || run.frame->totalExposure() <= 0)
        return {course_.current, last_.flashState};
    return compute(run);
}

bool AutoExposure::isTimeToCompute(const Run& run) const
{
    // Phase 0 is the regular turn; the other conditions cut the cycle short. A changed weight map
    // counts only if the caller set a point or a window.
    const qv_aiq_ae_settings& settings = run.settings;
    const bool regionChanged = (settings.point || settings.window) && run.frame->weightMapChanged();
    return course_.phase == 0 || shows(*run.frame, run.output) || settings.frame_kind != last_.frameKind ||
           settings.ev != last_.ev || regionChanged;
}

AutoExposure::Decision AutoExposure::compute(const Run& run)
{
    const Target target = target_.find(*run.frame, run.settings, run.features, run.gradual);
    // Without a sensor clock, a time step of 1 us is assumed.
    const Progress progress = progressTowards(target, run.clock ? run.clock->timeStepUs() : 1);
    // A goal that no longer moves is one that the camera cannot come closer to.
    const bool givesUp = isOutOfStillFrames(run) || target.nextTotal == course_.goal;
    // Both results must be stored before stepTowards(), which reads them. That call also
    // overwrites course_.goal, so the comparison with the old goal has to be made above it.
    run.output.distance = progress.distance;
    run.output.converged = progress.converged || givesUp;
    stepTowards(target.nextTotal, run);

    if (const std::optional<float> fNumber = camera_.fNumber())
        run.output.exposure->aperture = *fNumber;
    return {course_.current, decideFlash(run, course_.current)};
}

/// The user is waiting: a still without flash gets only so many frames to converge.
bool AutoExposure::isOutOfStillFrames(const Run& run)
{
    // Only a gradual run clears the count; a held frame or a change of EV does not.
    if (run.gradual)
        stillFrames_ = 0;
    // Frames without flash information, or taken with any flash, neither count nor end the wait.
    if (!run.still || !run.frame->flash() || run.frame->flash()->state != QV_AIQ_FLASH_OFF)
        return false;
    // Using the same frame again does not add to the count, except on the first still run. With
    // the default limit of 1, the first computation brings the count to 1 and goes on; the second
    // new frame brings it to 2 and ends the wait.
    if (run.isNewFrame || last_.frameKind != QV_AIQ_FRAME_STILL)
        ++stillFrames_;
    return stillFrames_ > tuning_.convergence.stillFrameLimit;
}

void AutoExposure::stepTowards(std::int32_t goal, const Run& run)
{
    course_.goal = goal;
    course_.phase = 0;
    // A jump puts both ends of the step on the goal and restarts the smoother, so later easing
    // starts from here.
    if (!run.gradual) {
        smoother_.restart();
        course_.base = course_.current = goal;
        return;
    }

    const ConvergenceTuning& tuning = tuning_.convergence;
    const int distance = std::abs(run.output.distance);
    // The dead band has hysteresis. With deadBand 20 and settledDeadBand 50, a converged exposure
    // ignores a distance of 40; a distance of 60 sets the band back to 20, and the exposure moves
    // until it converges again.
    if (run.output.converged) {
        const bool seesFace = run.features.facePriority && target_.remembersFace(run.frame->timeUs());
        deadBand_ = seesFace ? tuning.settledDeadBandWithFace : tuning.settledDeadBand;
    } else if (distance > deadBand_) {
        deadBand_ = tuning.deadBand;
    }
    const std::int32_t frameTotal = run.frame->totalExposure();
    // The first step starts from the frame's own total, later ones from where the previous step
    // ended. Inside the dead band the smoother is given the frame's total instead of the goal, so
    // the exposure stays near what was measured.
    course_.base = course_.base ? course_.current : frameTotal;
    course_.current = smoother_.step(*course_.base, distance <= deadBand_ ? frameTotal : goal);
}

std::uint32_t AutoExposure::decideFlash(const Run& run, std::int32_t total)
{
    // Uses the threshold of the requested frame kind, even when apply() exposes a still in
    // preparation by the preview's program.
    const Mode& mode = tuning_.modeFor(run.settings.frame_kind, run.settings.operating_mode);
    return flash_.decide(run.settings, {.frame = run.frame,
                                        .isNewFrame = run.isNewFrame,
                                        .total = total,
                                        .distance = output_.distance,
                                        .threshold = mode.flashThreshold,
                                        .contrastCounts = run.features.highContrastFlash});
}

// ---- Time, gains and register codes

void AutoExposure::apply(Decision decision, const Run& run)
{
    qv_aiq_ae_output& output = run.output;
    // Only this copy of the decision is eased; course_.current keeps the full end of the step,
    // from which the next one starts.
    if (run.gradual && tuning_.convergence.interpolates)
        decision.total = interpolated(decision.total);
    const bool asPreview = run.held || (run.still && isPreparing(output.converged, decision.flashState));
    const ExposureProgram program =
        programFor(run, asPreview ? qv_aiq_frame_kind{QV_AIQ_FRAME_PREVIEW} : run.settings.frame_kind);

    output.flash->state = decision.flashState;
    output.flash->power = decision.flashState == QV_AIQ_FLASH_OFF ? 0 : kFullFlashPower;
    // Planned from the total that totalUnder() returns for the flash state, so the state must be
    // final by now.
    plan(flash_.totalUnder(decision.flashState, decision.total, course_.goal, run.frame), program, run);
    if (output.weight_map)
        metering_.update(run.settings);
    output.brightness = run.frame ? run.frame->filteredBrightness() : 0;
    // Comes last because sceneFlags() is given the output with its exposure filled in.
    output.flags = sceneFlags(output, program, run.frame);
}

// With base 9000, total 15000 and two interpolation frames, phases 0, 1 and 2 give 11000, 13000
// and 15000: the last phase lands exactly on the total. The 64-bit base keeps the product from
// overflowing.
std::int32_t AutoExposure::interpolated(std::int32_t total) const
{
    // Before the first step there is no start; easing from a placeholder of -1 would make a first 15000 into 4999.
    const std::int64_t base = course_.base.value_or(total);
    return saturate<std::int32_t>(base +
                                  (total - base) * (course_.phase + 1) / (tuning_.convergence.interpolationFrames + 1));
}

ExposureProgram AutoExposure::programFor(const Run& run, qv_aiq_frame_kind frameKind) const
{
    // A copy, so bounds and motion change this run only. Motion is applied last and thus works on
    // the bounded times and gains.
    ExposureProgram program = tuning_.modeFor(frameKind, run.settings.operating_mode).program;
    program.boundTimes(run.manual.timeUs, run.settings.bounds, run.clock);
    program.boundGains(run.manual.gain, run.settings.bounds, camera_.baseIso());
    if (run.features.motionAdaptation && run.frame)
        program.adaptToMotion(run.frame->focusChange());
    return program;
}

void AutoExposure::plan(std::int32_t total, const ExposureProgram& program, const Run& run)
{
    qv_aiq_exposure& exposure = *run.output.exposure;
    program.split(total, exposure);
    // The second argument is true when the time is already fixed, by the caller here and by
    // flicker avoidance in the call below.
    program.limit(exposure, run.manual.timeUs.has_value());
    // A manual time is not altered to avoid flicker. It is not remembered either, so
    // last_.exposureTimeUs remains the last automatic time.
    if (!run.manual.timeUs) {
        const bool isFlickerFree = makeFlickerFree(exposure, run.output.flicker_mode, last_.exposureTimeUs);
        program.limit(exposure, isFlickerFree);
        last_.exposureTimeUs = exposure.exposure_time_us;
    }
    exposure.total_exposure = camera_.totalOf(exposure);
    if (run.clock) {
        *run.output.sensor_exposure = camera_.toSensorUnits(exposure, *run.clock, program, run.manual, course_.goal);
        // Taken again because fitting the exposure to the registers can shift the time and gains.
        // ISO follows, so that it describes the final values.
        exposure.total_exposure = camera_.totalOf(exposure);
    }
    exposure.iso = camera_.isoOf(exposure);
}

// ---- After the run

void AutoExposure::record(const Run& run) const
{
    const qv_aiq_exposure& exposure = *run.output.exposure;
    makernote_.add(QV_MKN_FMT_S32, kTotalRecord, exposure.total_exposure);
    makernote_.add(QV_MKN_FMT_S32, kTimeRecord, exposure.exposure_time_us);
    makernote_.add(QV_MKN_FMT_F32, kAnalogGainRecord, exposure.analog_gain);
    makernote_.add(QV_MKN_FMT_F32, kDigitalGainRecord, exposure.digital_gain);
    makernote_.add(QV_MKN_FMT_F32, kApertureRecord, exposure.aperture);
    makernote_.add(QV_MKN_FMT_S32, kIsoRecord, exposure.iso);
    makernote_.add(QV_MKN_FMT_S32, kFlagsRecord, run.output.flags);
    // Two bytes: the mode asked for, then the mode chosen.
    makernote_.add(QV_MKN_FMT_U8, kFlickerModesRecord,
                   std::array{static_cast<std::uint8_t>(run.settings.flicker_mode),
                              static_cast<std::uint8_t>(run.output.flicker_mode)});
}

void AutoExposure::remember(const Run& run)
{
    // Phase advances with new frames only, so repeated runs on one frame return the same point of
    // the step. With two interpolation frames it goes 0, 1, 2, 0.
    if (run.isNewFrame) {
        course_.phase = (course_.phase + 1) % (tuning_.convergence.interpolationFrames + 1);
        last_.frameTimeUs = run.frame->timeUs();
    }
    // Forgotten, not set to the total of this first frame after the still: after a daylight still that would hold the
    // pre-flash of a dark one to a daylight exposure, and its main flash came out nearly black.
    if (last_.frameKind == QV_AIQ_FRAME_STILL && !run.still)
        flash_.forgetPreFlashLimit();
    // Overwritten only after the test above, which needs the kind of the previous run.
    last_.frameKind = run.settings.frame_kind;
    last_.flashState = run.output.flash->state;
    last_.ev = run.settings.ev;
    last_.held = run.held;
}

} // namespace qv::aiq
