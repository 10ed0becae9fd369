// The working state of auto focus, which the scene monitor and the parts of the search share.
#pragma once

#include "aiq/af/census.h"
#include "aiq/af/layout.h"
#include "aiq/af/lens.h"
#include "aiq/af/region.h"
#include "aiq/af/tuning.h"
#include "aiq/af/window.h"

#include <optional>
#include <span>

namespace qv::aiq::af {

/// Any other value is a stream with no rules of its own.
enum class FrameKind : std::uint32_t {
    Preview = QV_AIQ_FRAME_PREVIEW,
    Still = QV_AIQ_FRAME_STILL,
    Viewfinder = QV_AIQ_FRAME_CONTINUOUS, ///< a preview from which stills are taken
    Video = QV_AIQ_FRAME_VIDEO            ///< continuous focus: every move of the lens is seen
};

struct Frame {
    std::uint32_t number = 0; ///< of frames with fresh statistics before this one
    bool fresh = true;        ///< the statistics are not those of the frame before
    FrameKind kind = FrameKind::Viewfinder;
    FrameKind streamKind = FrameKind::Viewfinder; ///< of the last frame that was not a still
    bool macroRange = false;
    std::uint64_t sinceLensMoveUs = 0;
    Position position = 0; ///< of the lens; 0 until it has been placed
    Position lastPosition = 0;
    FrameRing<Position, 4> positions;

    bool preview() const { return kind == FrameKind::Preview; }
    bool still() const { return kind == FrameKind::Still; }
    bool video() const { return kind == FrameKind::Video; }
    bool forStills() const { return still() || kind == FrameKind::Viewfinder; }
    Position lastStep() const { return std::abs(position - lastPosition); }
    Position positionBefore(unsigned frames) const { return positions.at(number, frames); }
};

/// What the statistics say of the whole frame.
struct Scene {
    Level brightness = 0;
    int change = 0; ///< of the cells' luma, 0 to 100
    Level exposure = 0;
    Level exposureChange = 0; ///< without sign
    Level exposureError = 0;  ///< auto exposure's signed distance from its target

    FrameRing<Level, 4> brightnesses;
    FrameRing<int, 2> changes;
    FrameRing<Level, 5> exposures;
    FrameRing<Level, 5> exposureErrors;

    bool compensating = false;        ///< focus values are being corrected for a change of exposure
    bool onlyExposureChanged = false; ///< in this frame no window got brighter while another got darker

    bool exposureMovedBy(float share) const
    {
        return static_cast<float>(exposureChange) > static_cast<float>(exposure) * share;
    }
};

/// Any smaller change of the exposure leaves the focus values comparable.
inline constexpr float kNoticeableExposureChange = 0.0025f;

/// The scene change at which nothing measured so far can be trusted.
inline constexpr int kViolentSceneChange = 59;

struct StillCapture {
    int frames = 0; ///< spent so far without an answer
    bool answered = false;
    bool assistLit = false;
};

/// The windows that the search may believe.
struct Trust {
    WindowSet enabled;   ///< steady when the search started, and not dropped since
    WindowSet saturated; ///< a clipped highlight grows as it blurs, and so fakes a peak
    WindowSet suspect;   ///< its curve did not turn when the lens did

    // Counted anew in each frame.
    int enabledCount = 0;
    int unsaturatedCount = 0; ///< of the enabled windows
    int newSuspects = 0;
    int droppedForRisingAgain = 0;

    /// Takes a window out for the rest of the search.
    void drop(int window)
    {
        enabled.remove(window);
        enabledCount = std::max(enabledCount - 1, 0);
        if (!saturated.has(window))
            unsaturatedCount = std::max(unsaturatedCount - 1, 0);
    }
};

/// The peaks that have been admitted in this frame, and what else the frame says of peaks.
struct FramePeaks {
    struct Entry {
        Position position = 0;
        int window = 0;
    };
    PerWindow<Entry> nearestFirst{};
    WindowSet admitted;
    std::optional<int> best; ///< the nearest subject, until the final choice finds a better one

    WindowSet fallen; ///< not rising, and clearly below the maximum
    WindowSet steep;  ///< fell from the maximum faster than defocus can explain

    int justPassed = 0;     ///< peaks less than 1.5 steps behind the lens
    int recentlyPassed = 0; ///< less than 2.5 steps
    int climbed = 0;        ///< peaks that were approached up a real slope
    int climbedInUpperRows = 0;
    int passedBeyondInfinity = 0;
    int confirmed = 0; ///< peaks found again where the last pass had bracketed them

    int count() const { return admitted.count(); }
};

/// What is remembered of peaks from frame to frame of one search.
struct Peaks {
    // Since the last turn.
    WindowSet candidates; ///< curve A has turned down from its maximum
    WindowSet candidatesB;
    WindowSet fellAfterPeak;
    int tops = 0; ///< how often a curve fell from a new height

    WindowSet coarse;    ///< the peak is a sample, not interpolated
    int coarseCount = 0; ///< counts a window once for each filter
    WindowSet risingAtMacroEnd;

    WindowSet admittedAtTurn;
    Position bestAtTurn = 0;

    Filter chosenFilter = Filter::A;

    /// The choice at the last turn of the first phase.
    struct Kept {
        int window;
        Position position;
    };
    std::optional<Kept> kept;
};

enum class RangeEnd { None, Infinity, Macro };

/// How far the first phase has come.
struct FirstLook {
    bool walkingFast = false;  ///< the first leg, with nothing decided yet
    bool chooseAtTurn = false; ///< has decided to walk on; the next turn chooses a window
    bool contrastSeen = false;
    bool wentBack = false;
    bool secondLook = false; ///< has turned after two steps downhill
};

struct Search {
    Direction direction = Direction::ToMacro;
    Direction lastDirection = Direction::None;
    Position step = 0;
    RangeEnd rangeEnd = RangeEnd::None;

    int vote = 0;           ///< steps uphill less steps downhill
    bool reversing = false; ///< the last verdict was to turn back
    bool startingLeg = false;
    FirstLook look;

    int secondPhaseFrames = 0;
    bool refining = false; ///< the second pass, back over the peak

    bool startedNearMacro = false;
    bool reachedCloseUp = false; ///< the lens has been beyond 62 percent of the range
    bool nearLastPeak = false;   ///< a peak is close: keep the steps short

    bool interrupted = false;   ///< the search cannot go on, with or without a result
    bool referencesDue = false; ///< it has a result, and the monitor has not yet taken its references
    int inconclusive = 0;       ///< searches in a row that had no result

    bool toMacro() const { return direction == Direction::ToMacro; }
    bool toInfinity() const { return direction == Direction::ToInfinity; }
    void turnRound() { direction = opposite(direction); }

    void noteResult()
    {
        referencesDue = true;
        inconclusive = 0;
    }

    void noteInconclusive()
    {
        referencesDue = false;
        countUp(inconclusive);
    }

    void giveUp()
    {
        interrupted = true;
        noteInconclusive();
    }
};

/// After about so many inconclusive searches, focus fails and comes to rest.
inline constexpr int kInconclusiveLimit = 5;

/// In video the lens glides to its final position in small steps.
struct Glide {
    bool active = false;
    int stepsLeft = 0;
    Position step = 0;
};

/// Windows by how far they have departed from their references; the grades are those of DepartureRatios.
struct DepartureCounts {
    int slight = 0;
    int mild = 0;
    int clear = 0;
    int strong = 0;
    int drastic = 0;
};

/// What the monitor saw on the last idle frame. It stands through a search, which reads it.
struct Observation {
    DepartureCounts sharper;
    DepartureCounts blurrier;
    DepartureCounts brightness;
    int disabledDrasticallyBlurrier = 0;
    int risingFast = 0;
    int risingFastBefore = 0;
    std::optional<int> sharpest; ///< if it has strong contrast

    int steadyBrightness = 0;
    int steadyFocus = 0;
    int passedFocusTest = 0; ///< steadyFocus without a centre window that was let in late

    bool upheaval = false; ///< a strong change, with the lens close up
    std::uint32_t holdReasons = 0;
};

/// The scene as the last search left it.
struct References {
    bool taken = false;
    PerWindow<Level> focus{};
    PerWindow<Level> brightness{};
};

struct Monitor {
    References references;
    Level referenceSceneBrightness = 0;
    Observation seen;
    bool departed = false; ///< the last frame that it saw differed from the references
    int evidenceFrames = 0;
    int searchWantedFrames = 0;
    bool fewSteadyWindows = false; ///< at the start of the last search

    std::optional<Level> lowLightHold; ///< the scene brightness at which video stopped searching

    bool sceneUnchanged() const { return references.taken && !departed; }
};

enum class Status : std::uint32_t {
    Idle = QV_AIQ_AF_IDLE,
    FirstPhase = QV_AIQ_AF_FIRST_PHASE,
    SecondPhase = QV_AIQ_AF_SECOND_PHASE,
    Focused = QV_AIQ_AF_FOCUSED,
    Failed = QV_AIQ_AF_FAILED
};

/// The output, before it is mirrored for an inverted actuator.
struct Command {
    Status status = Status::Idle;
    Position target = 0;
    bool move = false;
    bool assistLight = false;
    bool finalReached = true;

    bool searching() const { return status == Status::FirstPhase || status == Status::SecondPhase; }
    bool concluded() const { return status == Status::Focused || status == Status::Failed; }
};

struct State {
    State(const Tuning& chosenTuning, const Optics& moduleOptics, const LensTable& table)
        : tuning(chosenTuning), optics(moduleOptics), layout(tuning.columns, tuning.rows), lens(table)
    {
    }

    const Tuning tuning;
    const Optics optics;
    const Layout layout;
    LensTable lens; ///< learning moves its entries

    Frame frame;
    Scene scene;
    StillCapture still;
    Region region;

    PerWindow<Window> windows{};
    Trust trust;
    Census census;
    FramePeaks found;
    Peaks peaks;

    Search search;
    Glide glide;
    Monitor monitor;
    Command command;

    std::span<Window> windowsInUse() { return std::span(windows).first(static_cast<std::size_t>(layout.count)); }

    /// The peak of the best window, which must exist, by the chosen filter.
    const Peak& chosenPeak() const { return windows[*found.best].curve(peaks.chosenFilter).peak; }

    bool stillHalfSpent() const { return frame.still() && still.frames >= tuning.stillFrameLimit / 2; }
    bool stillNearlySpent() const { return frame.still() && still.frames * 5 > tuning.stillFrameLimit * 4; }

    /// `travel` further in the direction of the search.
    Position ahead(Position travel) const { return advance(frame.position, search.direction, travel); }

    void moveTo(Position target)
    {
        command.target = std::clamp(target, 0, optics.highestPosition);
        command.move = true;
    }
};

} // namespace qv::aiq::af
