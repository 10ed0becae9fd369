#include "aiq/af/lens_steps.h"

#include "common/numeric.h"

#include <cmath>

namespace qv::aiq::af {
namespace {

constexpr float kLeastShareOfActuator = 0.1667f;
constexpr float kLargestShareOfActuator = 0.4f;
constexpr Position kMacroRangeOvertravel = 80; ///< below the position of 500 mm
constexpr int kLongestGlide = 6;               ///< steps

int stepsPerRange(const State& af)
{
    const StepsPerRange& steps = af.tuning.steps;
    const int inconclusive = af.search.inconclusive;
    if (inconclusive >= kInconclusiveLimit - 2)
        return steps.coarse;
    if (af.frame.video())
        return inconclusive < kInconclusiveLimit - 3 ? steps.video : (steps.preview + steps.video) / 2;
    return af.frame.preview() ? steps.preview : steps.coarse;
}

/// A single step, or a stride to slow down from a leap towards macro.
Position carefulTravel(const State& af)
{
    const Position step = af.search.step;
    return 5 * (af.frame.position - af.frame.lastPosition) >= 8 * step ? stride(step) : step;
}

Position travelInMidRange(const State& af)
{
    const Census& census = af.census;
    const Search& search = af.search;
    const bool steepClimb = census.rising.over32nd > af.layout.half && !search.refining && search.look.walkingFast;
    const bool levelStretch =
        census.spread.over24th == 0 && census.falling.over42nd == 0 && af.command.status == Status::SecondPhase;
    if (steepClimb || levelStretch)
        return af.frame.video() ? stride(search.step) : 8 * search.step / 5;
    if (census.rising.over32nd > af.layout.quarter && !af.frame.video())
        return stride(search.step);

    const bool peakMayBeClose = census.rising.over32nd <= af.layout.third &&
                                (census.falling.over42nd > 0 || !search.toInfinity()) && !search.nearLastPeak;
    return peakMayBeClose && singleStepsSuffice(af, contrast::kGood) ? carefulTravel(af) : stride(search.step);
}

RangeEnd rangeEndInVideo(const State& af, Position position)
{
    const LensTable& lens = af.lens;
    const bool tooCloseForTheLight =
        af.scene.brightness < light::kModerate && position > lens.at300mm + ((lens.at100mm - lens.at300mm) >> 2);
    if (tooCloseForTheLight || position >= std::min(lens.at85mm, lens.macroEnd))
        return RangeEnd::Macro;
    return position < lens.lowest ? RangeEnd::Infinity : RangeEnd::None;
}

// ---- Glides

Position glideStep(const State& af)
{
    return std::max(af.search.step / 3, 1);
}

int glideStepsTo(const State& af, Position goal)
{
    return roundedQuotient(std::abs(af.frame.position - goal), glideStep(af));
}

/// In poor light a lens that was left close up is more likely lost than right.
bool strayedInPoorLight(const State& af)
{
    return af.scene.brightness <= light::kModerate && af.frame.position >= af.lens.at500mm;
}

int glideStepsWithoutPeak(const State& af)
{
    const Position position = af.frame.position;
    const Position earlierPeak = af.peaks.bestAtTurn;
    if (af.search.toMacro())
        return strayedInPoorLight(af) ? kLongestGlide : 3;
    if (position < af.lens.infinity)
        return 1;
    if (earlierPeak < 1)
        return strayedInPoorLight(af) ? kLongestGlide : 1;
    return position > earlierPeak ? glideStepsTo(af, earlierPeak) : 0;
}

int glideStepsToPeak(const State& af)
{
    const Position position = af.frame.position;
    if (af.search.referencesDue) {
        const Peak& peak = af.chosenPeak();
        return peak.low <= position && position <= peak.high ? 0 : glideStepsTo(af, peak.position);
    }
    if (!af.search.toMacro())
        return 0;
    if (position < af.lens.at1200mm && 2 * af.census.falling.over42nd < af.trust.enabledCount)
        return 1;
    return glideStepsTo(af, af.windows[*af.found.best].a.peak.position);
}

Glide planGlideBack(const State& af)
{
    const int steps = af.found.best ? glideStepsToPeak(af) : glideStepsWithoutPeak(af);
    if (steps == 0)
        return {};
    if (steps <= kLongestGlide)
        return {true, steps, glideStep(af)};
    const Position goal = af.found.best ? af.chosenPeak().position : af.peaks.bestAtTurn;
    const Position way = std::abs(af.frame.position - goal);
    const Position longerStep = std::max(roundedQuotient(way, kLongestGlide), 1);
    return {true, way / longerStep, longerStep};
}

} // namespace

Position searchStep(const State& af)
{
    const auto actuator = static_cast<float>(af.optics.highestPosition - af.optics.lowestPosition);
    auto range = static_cast<float>(std::min(af.lens.macroEnd, af.lens.at85mm) - af.lens.infinity);
    range = std::min(std::max(range, actuator * kLeastShareOfActuator), actuator * kLargestShareOfActuator);
    return saturate<Position>(std::round(range / static_cast<float>(stepsPerRange(af))));
}

bool singleStepsSuffice(const State& af, Level contrastNeeded)
{
    const Layout& layout = af.layout;
    const auto hasContrast = [&](int index) { return af.windows[index].a.value >= contrastNeeded; };
    const int goodNeighbours = hasContrast(layout.left) + hasContrast(layout.right) + hasContrast(layout.down);
    const SceneDetail detailNeeded = af.frame.preview() ? SceneDetail::Average : SceneDetail::Soft;
    return af.census.detail >= detailNeeded && hasContrast(layout.centre) && goodNeighbours >= 2 &&
           !af.frame.forStills();
}

Position nextPosition(const State& af)
{
    const Search& search = af.search;
    const Position position = af.frame.position;
    const bool inDistantPart = position <= af.lens.atPercent(35);

    if (search.toMacro() && position > af.lens.at85mm)
        return af.ahead(4 * search.step / 5);
    if (search.toMacro() && position > af.lens.at100mm && !search.nearLastPeak)
        return af.ahead(carefulTravel(af));
    if (search.reversing && (search.toMacro() || (!inDistantPart && af.command.status == Status::SecondPhase)))
        return af.frame.lastPosition;
    if (search.toInfinity() && inDistantPart)
        return af.ahead(carefulTravel(af));
    return af.ahead(travelInMidRange(af));
}

RangeEnd rangeEndAt(const State& af, Position position)
{
    if (position < 0)
        return RangeEnd::None;
    if (af.frame.video() && !af.frame.macroRange)
        return rangeEndInVideo(af, position);

    // While many windows still rise, the search may go past the calibrated ends, but not into the actuator's.
    const int rising = af.census.rising.over42nd;
    const Position twoSteps = 2 * af.search.step;
    if ((position >= af.lens.macroEnd && rising < af.layout.half) || position + twoSteps >= af.optics.highestPosition)
        return RangeEnd::Macro;
    const bool atLowEnd =
        af.frame.macroRange ? position <= af.lens.at500mm - kMacroRangeOvertravel
                            : (3 * position <= 2 * af.lens.lowest && rising < af.layout.third) || position <= twoSteps;
    return atLowEnd ? RangeEnd::Infinity : RangeEnd::None;
}

void glideBack(State& af)
{
    // With nothing to return to, a lens that was on its way to infinity goes on.
    bool goesOn = false;
    if (af.search.step != 0) {
        af.glide = planGlideBack(af);
        goesOn = !af.found.best && af.search.toInfinity() && af.frame.position >= af.lens.infinity;
    }
    if (!goesOn)
        af.search.turnRound();
    af.moveTo(af.ahead(af.glide.step));
}

void glideOn(State& af, int steps)
{
    af.glide = {true, steps, glideStep(af)};
    af.moveTo(af.ahead(af.glide.step));
}

void continueGlide(State& af)
{
    Glide& glide = af.glide;
    if (glide.stepsLeft == 0) {
        glide.active = false;
        return;
    }
    --glide.stepsLeft;
    af.moveTo(af.ahead(glide.stepsLeft > 0 ? glide.step : 0));
}

void moveToChosenPeak(State& af)
{
    if (af.frame.video())
        glideBack(af);
    else
        af.moveTo(af.chosenPeak().position);
}

} // namespace qv::aiq::af
