#include "tuning/focus_calibration.h"

#include "common/numeric.h"

#include <algorithm>
#include <cstdlib>

namespace qv::tuning {
namespace {

/// Wide enough for whatever a file makes of it; narrowed once, at the end.
using Position = std::int64_t;
using Extensions = std::array<std::uint16_t, 7>; // near to far, as in record 13

constexpr Extensions kDefaultExtensions{180, 141, 46, 27, 15, 11, 6};
constexpr Position kNvmMargin = 80;

/// Actuator position over lens extension, through two anchors of different extension.
struct FocusLine {
    std::int64_t farExtension = 27;
    std::int64_t nearExtension = 141;
    Position farPosition = 200;
    Position nearPosition = 392;

    Position at(std::int64_t extension) const
    {
        return ((nearPosition - farPosition) * extension - nearPosition * farExtension + farPosition * nearExtension) /
               (nearExtension - farExtension);
    }
};

/// The positions of infinity and of the reference distances: a line, shifted.
struct FocusScale {
    FocusLine line;
    Extensions extensions = kDefaultExtensions;
    Position shift = 0;

    Position infinity() const { return line.at(0) + shift; }
    Position nearest() const { return line.at(extensions.front()) + shift; }

    /// `margin` below infinity, unless that leaves the actuator's range.
    Position startBelowInfinity(Position margin) const
    {
        if (infinity() - margin >= 1)
            return infinity() - margin;
        return std::max(infinity() - 2 * infinity() / 3, (infinity() - nearest()) >> 3);
    }

    FocusCalibration finish(Position start, Position end, bool reversed = false) const
    {
        FocusCalibration result{.start = saturate<std::int32_t>(start),
                                .infinity = saturate<std::int32_t>(infinity()),
                                .end = saturate<std::int32_t>(end),
                                .reversed = reversed};
        std::transform(extensions.rbegin(), extensions.rend(), result.references.begin(),
                       [this](std::uint16_t extension) { return saturate<std::int32_t>(line.at(extension) + shift); });
        return result;
    }
};

/// What the factory measured on this module.
class ModuleFocus {
public:
    explicit ModuleFocus(const qv_nvm_content& nvm) : nvm_(nvm) {}

    Position nearPosition() const { return nvm_.focus_near[anchorOrientation()]; }
    Position farPosition() const { return nvm_.focus_far[anchorOrientation()]; }

    /// The ends of the travel count only where they lie beyond the anchors.
    std::optional<Position> start() const
    {
        const Position start = nvm_.focus_start[0];
        return start != 0 && start < nvm_.focus_far[0] ? std::optional(start) : std::nullopt;
    }

    std::optional<Position> endBelow(Position limit) const
    {
        const Position end = nvm_.focus_end[0];
        return end > nvm_.focus_near[0] && end < limit ? std::optional(end) : std::nullopt;
    }

    Position positionCount() const { return Position{1} << std::min<int>(nvm_.actuator_bits, 16); }

private:
    std::size_t anchorOrientation() const { return nvm_.orientation_count == 1 ? 0 : 1; }

    const qv_nvm_content& nvm_;
};

bool isReversed(const Optics& optics)
{
    return optics.farAnchorPosition > optics.nearAnchorPosition;
}

FocusScale scaleThrough(const Optics& optics, Position farPosition, Position nearPosition)
{
    return {{optics.farAnchorUm, optics.nearAnchorUm, farPosition, nearPosition}, optics.extensionsUm};
}

/// From the posture in which the lens was measured to a level one.
Position postureShift(const Optics& optics)
{
    if (optics.posture == LensPosture::Up)
        return -Position{optics.infinityTolerance};
    return optics.posture == LensPosture::Down ? optics.nearTolerance : 0;
}

FocusCalibration fromDefaults()
{
    const FocusScale scale;
    return scale.finish(scale.startBelowInfinity(std::abs(scale.infinity() - scale.nearest()) / 4), scale.nearest());
}

FocusCalibration fromNvm(const ModuleFocus& module)
{
    FocusScale scale{.shift = -kNvmMargin};
    if (module.nearPosition() != module.farPosition()) {
        scale.line.farPosition = std::min(module.nearPosition(), module.farPosition());
        scale.line.nearPosition = std::max(module.nearPosition(), module.farPosition());
    }
    return scale.finish(module.start().value_or(scale.startBelowInfinity(kNvmMargin)),
                        module.endBelow(module.positionCount()).value_or(scale.nearest()));
}

FocusCalibration fromOptics(const Optics& optics)
{
    const auto ascending = [&](Position position) {
        return isReversed(optics) ? optics.highestPosition - position : position;
    };
    FocusScale scale = scaleThrough(optics, ascending(optics.farAnchorPosition), ascending(optics.nearAnchorPosition));
    scale.shift = postureShift(optics);
    return scale.finish(scale.startBelowInfinity(optics.nearTolerance), scale.line.at(optics.endExtensionUm),
                        isReversed(optics));
}

FocusCalibration fromNvmAndOptics(const ModuleFocus& module, const Optics& optics)
{
    const bool mirrored = isReversed(optics) && module.nearPosition() < module.farPosition();
    const auto ascending = [&](Position position) {
        return (mirrored ? optics.highestPosition - position : position) -
               static_cast<std::int32_t>(optics.lowestPosition);
    };
    FocusScale scale = scaleThrough(optics, ascending(module.farPosition()), ascending(module.nearPosition()));

    // Infinity keeps a margin above position 0: no shift may eat into it, and a scale that lacks it is lifted.
    const Position margin = optics.nearTolerance;
    if (optics.posture != LensPosture::Up || scale.infinity() + postureShift(optics) >= margin)
        scale.shift = postureShift(optics);
    const Position lift = std::max<Position>(margin - scale.infinity(), 0);
    scale.shift += lift;

    const std::optional<Position> measuredStart = module.start();
    const bool startIsUsable = measuredStart && *measuredStart < scale.infinity() && lift == 0;
    const Position start = startIsUsable ? *measuredStart : scale.infinity() - margin;

    const bool endFollowsPosture =
        optics.posture == LensPosture::Down || (optics.posture == LensPosture::Up && scale.infinity() > margin);
    const Position computedEnd =
        scale.line.at(optics.endExtensionUm) + (endFollowsPosture ? postureShift(optics) : lift);
    const Position end =
        module.endBelow(optics.highestPosition).value_or(std::min<Position>(computedEnd, optics.highestPosition));
    return scale.finish(start, end, isReversed(optics));
}

} // namespace

FocusCalibration calibrateFocus(const qv_nvm_content* nvm, const Characterisation& characterisation,
                                const TuningRecords& records)
{
    const std::optional<Optics>& optics = characterisation.optics;
    const bool usesOptics =
        optics && optics->describesFocus() && (!records.focus || records.focus->calibratesFromOptics);
    const bool usesNvm = nvm && nvm->orientation_count > 0 && (!records.focus || records.focus->calibratesFromNvm);

    if (usesNvm)
        return usesOptics ? fromNvmAndOptics(ModuleFocus(*nvm), *optics) : fromNvm(ModuleFocus(*nvm));
    return usesOptics ? fromOptics(*optics) : fromDefaults();
}

} // namespace qv::tuning
