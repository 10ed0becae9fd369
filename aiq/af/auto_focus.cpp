/*
 * Runs auto focus frame by frame and turns its decisions into orders for the lens. run() takes the
 * settings, picks the region, reads the focus windows and waits out lens moves before focus() acts
 * by mode; publish() then copies the command to the output, also for frames that ended early. The
 * steps share state_, which the search, idle and window functions work on as well, so their order
 * matters. A reported position is turned into focus's own direction on entry, and the target is
 * turned back in publish().
 */
#include "aiq/af/auto_focus.h"

#include "aiq/af/hold_reasons.h"
#include "aiq/af/idle.h"
#include "aiq/af/search.h"
#include "aiq/af/window_update.h"
#include "common/numeric.h"

namespace qv::aiq {

using namespace af;

AutoFocus::AutoFocus(const tuning::CalibrationSet& calibration, const PersistentData& aiqd,
                     const tuning::Makernote& makernote)
    : state_(loadTuning(calibration), loadOptics(calibration), loadLensTable(calibration)), notes_(makernote)
{
    // Comes after state_ is complete, because learning is built from its optics and lens table.
    // Otherwise learning_ stays empty, and search and idle frames get a null pointer.
    if (state_.tuning.learning)
        learning_.emplace(learnablePositions(calibration), state_.optics, aiqd, state_.lens);
    notes_.noteLensTable(state_.lens);
}

qv_status AutoFocus::run(const FrameStatistics& statistics, const qv_aiq_af_settings& settings)
{
    // Refused before any state changes; measureWindows later dereferences the grid without a test.
    if (!statistics.focusGrid())
        return QV_ERR_ARGUMENT;
    runFrame(statistics, settings);
    publish();
    return QV_OK;
}

void AutoFocus::runFrame(const FrameStatistics& statistics, const qv_aiq_af_settings& settings)
{
    const auto kind = static_cast<FrameKind>(settings.frame_kind);
    takeSettings(settings);
    chooseCallerRegion(settings);
    chooseFaceRegion(statistics.faces());
    // `changed` stays set until measureWindows has laid out the cells for the new region.
    if (state_.region.changed)
        state_.region.current = state_.region.requested;
    // Left alone once a still capture has counted a frame, so the light does not switch in the
    // middle of it.
    if (kind != FrameKind::Video && state_.still.frames == 0)
        state_.command.assistLight = statistics.isDark(settings.assist_mode);

    // Read before this frame alters the command, so that the frame in which focus comes to rest is
    // still noted.
    const bool worthNoting = !atRest();
    if (answerStillAtOnce(kind))
        return;
    state_.frame.kind = kind;
    const FocusWindows* measured = measureWindows(statistics);
    // waitForLens stands before the test for disabled focus, so a pending move is still tracked
    // and cleared then.
    if (!measured || waitForLens(statistics.timeUs(), settings.lens_move_time_us) || state_.tuning.disabled)
        return;

    // A copy, because the focusing functions may alter the sums while the frame's statistics are
    // const.
    FocusWindows sums = *measured;
    const bool fresh = statisticsFresh(state_, sums);
    state_.frame.fresh = fresh;
    takeScene(statistics);
    // Infinity and manual focus do not depend on new statistics, so they follow the reported
    // position even on a repeated frame.
    if (fresh || mode_ == QV_AIQ_FOCUS_INFINITY || mode_ == QV_AIQ_FOCUS_MANUAL)
        takePosition();
    focus(sums, fresh);

    if (state_.frame.position != state_.frame.lastPosition)
        output_.distance_mm = distanceFromPosition(state_.lens, state_.command.target);
    if (worthNoting)
        notes_.noteFrame(state_, sums, reported_, output_.distance_mm);
    if (fresh) {
        ++state_.frame.number;
        countStillFrame();
    }
}

// ---- The caller's side

Position AutoFocus::mirrored(Position position) const
{
    // Its own inverse: with a highest position of 1000, 300 becomes 700 and 700 becomes 300.
    return state_.lens.inverted ? state_.optics.highestPosition - position : position;
}

/// 0 means that the lens has never been placed, and less that the caller does not know, whichever way it counts.
Position AutoFocus::fromActuator(std::int32_t reported) const
{
    const Position position = boundedPosition(reported);
    // Mirrored, the special values would pass for real positions: 0 would become the highest.
    return position > 0 ? mirrored(position) : position;
}

void AutoFocus::publish()
{
    const Command& command = state_.command;
    // Without this case an inverted lens would be sent to its far end before focus had decided
    // anything, since a target of 0 mirrors to the highest position.
    const bool neverDecided = state_.frame.number == 0 && command.target == 0;
    output_.status = static_cast<std::uint32_t>(command.status);
    output_.lens_position = neverDecided ? 0 : mirrored(command.target);
    output_.move = command.move;
    output_.assist_light = command.assistLight;
    output_.final_reached = command.finalReached;
}

void AutoFocus::restart()
{
    // The target is not touched, so the lens stays where it was last sent until focus decides
    // anew.
    state_.monitor.references = {};
    state_.monitor.lowLightHold.reset();
    state_.search.referencesDue = false;
    state_.search.interrupted = false;
    state_.command.status = Status::Idle;
    state_.command.move = false;
    state_.still.frames = 0;
    settling_ = false;
}

void AutoFocus::takeSettings(const qv_aiq_af_settings& settings)
{
    reported_ = fromActuator(settings.lens_position);
    // Compared before mode_ is overwritten below, since only the change into auto mode restarts.
    // Frames that stay in it go on with their search.
    if (settings.restart || (settings.focus_mode == QV_AIQ_FOCUS_AUTO && mode_ != QV_AIQ_FOCUS_AUTO))
        restart();
    mode_ = settings.focus_mode;
    state_.frame.macroRange = settings.focus_range == QV_AIQ_FOCUS_RANGE_MACRO;
    // Settings without a manual request leave the last one in force.
    if (settings.manual)
        manual_ = *settings.manual;
}

// ---- The region

void AutoFocus::useDefaultRegion()
{
    state_.region.requestDefault();
    notes_.clearRegion();
}

void AutoFocus::chooseCallerRegion(const qv_aiq_af_settings& settings)
{
    Region& region = state_.region;
    const bool asked = settings.window_mode == QV_AIQ_FOCUS_WINDOW_CALLER;
    // A window without area counts as none and leads to the default region.
    if (asked && settings.window && settings.window->width != 0 && settings.window->height != 0) {
        region.fromCaller = true;
        // The caller may repeat the same window with each frame; only one that has moved throws
        // the search away.
        if (region.movedTo(*settings.window)) {
            region.request(*settings.window);
            restart();
        }
    } else if (asked || region.fromCaller) {
        useDefaultRegion();
    }
}

void AutoFocus::chooseFaceRegion(std::span<const qv_face_record> faces)
{
    Region& region = state_.region;
    if (faces.empty()) {
        if (region.fromFace)
            useDefaultRegion();
    } else if (!region.fromCaller) {
        // Only the first face counts, and none does while the caller's window is in force.
        const qv_face_record& edges = faces.front();
        // Subtracted in 64 bits, because edges at opposite ends of the range would overflow 32.
        const qv_aiq_af_window face{edges.left, edges.top,
                                    saturate<std::int32_t>(std::int64_t{edges.right} - edges.left),
                                    saturate<std::int32_t>(std::int64_t{edges.bottom} - edges.top)};
        region.fromFace = true;
        // During a search the region stays put, or the search would compare sharpness from two
        // different places.
        if (region.movedTo(face) && !state_.command.searching())
            region.request(face);
    }
}

const FocusWindows* AutoFocus::measureWindows(const FrameStatistics& statistics)
{
    Region& region = state_.region;
    const FocusGrid& grid = *statistics.focusGrid();
    // By size: a change of grid while focus did not run would leave no other trace.
    if (region.changed || region.grid != grid.size()) {
        region.layOut(grid.size(), state_.layout, state_.frame.video(), statistics.filteredBrightness());
        region.changed = false;
        notes_.noteRegion(region.cells, grid);
    }
    // Set for each frame, since the kind of frame can change without a new layout.
    region.cells.extendedOverlap = state_.frame.video() && !region.squarishGrid;
    return statistics.focusWindows(region.cells);
}

// ---- Before the windows are read

bool AutoFocus::atRest() const
{
    const Command& command = state_.command;
    return command.concluded() && command.finalReached && !command.move && !state_.search.referencesDue &&
           reported_ == command.target;
}

/// A still capture starts a search of its own only if it needs the assist light or there is no valid result.
bool AutoFocus::answerStillAtOnce(FrameKind kind)
{
    StillCapture& still = state_.still;
    Command& command = state_.command;
    // Each frame outside a still capture clears the flags for the next one, and leaves the
    // stream's kind for it to consult.
    if (kind != FrameKind::Still) {
        state_.frame.streamKind = kind;
        still.answered = false;
        still.assistLit = false;
        return false;
    }
    if (still.frames != 0)
        return false;

    // What was found without the light does not count once it is on, so focus starts over.
    if (command.assistLight) {
        still.assistLit = true;
        restart();
    } else if (command.status == Status::Idle) {
        // Coming from the viewfinder with an unchanged scene and a known position, the lens is
        // taken to be in focus where it stands. Returning true ends the frame before any window is
        // read.
        if (state_.frame.streamKind == FrameKind::Viewfinder && state_.monitor.sceneUnchanged() && reported_ > 0) {
            command.status = Status::Focused;
            command.target = reported_;
            command.move = false;
            return true;
        }
        restart();
    }
    return false;
}

/// A frame that was exposed while the lens moved tells nothing.
bool AutoFocus::waitForLens(std::uint64_t frameTimeUs, std::uint64_t moveTimeUs)
{
    // Both times are unsigned: a move later than the frame would wrap round to an enormous age and
    // pass for long settled.
    state_.frame.sinceLensMoveUs = frameTimeUs > moveTimeUs ? frameTimeUs - moveTimeUs : 0;
    // `move` is cleared on the first frame of the wait, so settling_ has to carry the wait over to
    // the next ones.
    const bool lensWasSent = state_.search.referencesDue || state_.command.move || settling_;
    settling_ = lensWasSent && state_.frame.sinceLensMoveUs <= state_.optics.settleTimeUs;
    // The order has gone out with an earlier frame; left set, publish() would give it again.
    if (settling_)
        state_.command.move = false;
    return settling_;
}

void AutoFocus::takeScene(const FrameStatistics& statistics)
{
    Scene& scene = state_.scene;
    const std::uint32_t frame = state_.frame.number;
    scene.brightness = statistics.filteredBrightness();
    scene.change = statistics.sceneChange();
    scene.exposure = statistics.totalExposure();
    scene.exposureError = statistics.aeDistance();
    // Stored under the frame number, which moves on only after fresh frames, so a repeated frame
    // uses the same number again.
    scene.brightnesses.store(frame, scene.brightness);
    scene.changes.store(frame, scene.change);
    scene.exposures.store(frame, scene.exposure);
    scene.exposureErrors.store(frame, scene.exposureError);
    scene.exposureChange = std::abs(scene.exposure - scene.exposures.at(frame, 1));
}

void AutoFocus::takePosition()
{
    Position& target = state_.command.target;
    // If the caller does not know the position, the lens is taken to be where it was last sent.
    if (reported_ < 0)
        reported_ = target;
    state_.frame.lastPosition = std::exchange(state_.frame.position, reported_);
    // A target of 0 means that nothing is decided yet. Starting from the present position keeps
    // the lens from being sent to 0.
    if (target == 0)
        target = reported_;
}

// ---- The modes

void AutoFocus::focus(FocusWindows& sums, bool fresh)
{
    // The modes other than auto set the target directly and ignore the sums. An unknown mode
    // leaves the command as it is.
    switch (mode_) {
    case QV_AIQ_FOCUS_AUTO:
        focusAutomatically(sums, fresh);
        break;
    case QV_AIQ_FOCUS_INFINITY:
        placeLens(state_.lens.infinity);
        break;
    case QV_AIQ_FOCUS_HYPERFOCAL:
        placeLens(positionFromDistance(state_.lens, state_.optics, kHyperfocalMm));
        break;
    case QV_AIQ_FOCUS_MANUAL:
        placeLens(manualTarget());
        break;
    default:
        break;
    }
}

void AutoFocus::focusAutomatically(FocusWindows& sums, bool fresh)
{
    // Read once, so that the frame is treated as one kind throughout, even if a call below changes
    // the status.
    const bool searching = state_.command.searching();
    // A repeated frame is no new step. Run on it, the search would count the last step twice, and would find no window
    // enabled, since windows are counted only on fresh frames: it would give up as inconclusive.
    if (searching && !fresh)
        return;
    resetFrameCounters(state_);
    // Must come before updateWindows, which works on the same sums.
    if (searching)
        compensateExposure(state_, sums);
    if (fresh)
        updateWindows(state_, sums);

    LensLearning* learning = learning_ ? &*learning_ : nullptr;
    if (searching)
        continueSearch(state_, learning);
    else
        runIdleFrame(state_, learning);
}

Position AutoFocus::manualTarget() const
{
    const Optics& optics = state_.optics;
    switch (manual_.kind) {
    case QV_AIQ_MANUAL_FOCUS_HOLD:
        // placeLens finds target and reported position equal and orders no move.
        return reported_;
    case QV_AIQ_MANUAL_FOCUS_DISTANCE:
        return positionFromDistance(state_.lens, optics, static_cast<std::uint32_t>(manual_.distance_mm));
    case QV_AIQ_MANUAL_FOCUS_IMAGE_DISTANCE:
        return positionFromImageDistance(state_.lens, optics, static_cast<std::uint32_t>(manual_.image_distance_um));
    default:
        // A position from the caller beyond the actuator's travel would go to the driver as it is.
        const Position oneEnd = mirrored(optics.lowestPosition);
        // Mirroring turns the travel round: 100..900 with a highest position of 900 gives 800 and
        // 0. The clamp needs its bounds in order, hence the minimum and maximum.
        const Position otherEnd = mirrored(optics.highestPosition);
        return std::clamp(manual_.lens_position, std::min(oneEnd, otherEnd), std::max(oneEnd, otherEnd));
    }
}

void AutoFocus::placeLens(Position target)
{
    Command& command = state_.command;
    // A lens already at the target is not clamped, so a reported position outside the range does
    // not set off a move by itself.
    command.target = target == reported_ ? target : std::clamp(target, 0, state_.optics.highestPosition);
    command.move = command.target != reported_;
    command.status = Status::Focused;
    // Set here too: after a change of mode in the middle of a search nothing else would set it.
    command.finalReached = true;
}

/// A still capture gets an answer within its frame limit, unless the caller has chosen the spot to wait for.
void AutoFocus::countStillFrame()
{
    StillCapture& still = state_.still;
    Command& command = state_.command;
    if (!state_.frame.still()) {
        still.frames = 0;
        return;
    }
    // Once answered, the capture counts no further frames, even if focus falls back to idle.
    if (command.concluded() || (command.status == Status::Idle && still.answered)) {
        still.answered = true;
        return;
    }

    // Frames in which the exposure still moves do not use up the limit.
    if ((state_.monitor.seen.holdReasons & kExposureMoving) == 0)
        countUp(still.frames);
    if (still.frames > state_.tuning.stillFrameLimit && !state_.region.fromCaller) {
        // Idle focus has found no reason to search, so it passes as focused, while a search cut
        // short counts as failed. Either way the lens stays where it is.
        command.status = command.status == Status::Idle ? Status::Focused : Status::Failed;
        command.target = reported_;
        command.move = false;
    }
}

// ---- Outside the frame loop

qv_status AutoFocus::bracket(const qv_aiq_af_bracket_request& request)
{
    // Tested first, because the loop below writes one entry for each position asked for.
    if (request.count > QV_AIQ_AF_BRACKET_CAPACITY)
        return QV_ERR_ARGUMENT;
    // An unknown direction is not an error, but the positions of an earlier call stay as they are.
    if (request.direction > QV_AIQ_AF_BRACKET_TO_INFINITY)
        return QV_OK;

    const LensTable& lens = state_.lens;
    // A whole number: if the range is smaller than the capacity, the step is 0 and all positions
    // coincide.
    const Position step = lens.range() / QV_AIQ_AF_BRACKET_CAPACITY;
    // The caller counts as the actuator does; the plan is made in focus's own direction and mirrored back.
    const Position start = mirrored(boundedPosition(request.start_position));
    const bool toMacro = request.direction == QV_AIQ_AF_BRACKET_TO_MACRO;
    const bool toInfinity = request.direction == QV_AIQ_AF_BRACKET_TO_INFINITY;
    const int stepsBeforeStart = request.direction == QV_AIQ_AF_BRACKET_CENTRED ? request.count / 2 : 0;
    for (int i = 0; i < request.count; ++i) {
        // From 500 with a step of 10 and a count of 5, centred gives 480 to 520, towards macro 500
        // to 540, and towards infinity 500 down to 460.
        Position position = start + (toInfinity ? -i : i - stepsBeforeStart) * step;
        // Each direction is limited only at the end it moves towards, a centred one at both.
        // Positions beyond that end all become the end itself, so the last entries may repeat.
        if (!toMacro)
            position = std::max(position, lens.lowest);
        if (!toInfinity)
            position = std::min(position, lens.macroEnd);
        bracketPositions_[i] = mirrored(position);
        bracketDistances_[i] = static_cast<std::uint16_t>(distanceFromPosition(lens, position));
    }
    return QV_OK;
}

Bytes AutoFocus::aiqdRecord(AiqdRecord record)
{
    return learning_ ? learning_->aiqdRecord(record, state_.lens) : Bytes();
}

} // namespace qv::aiq
