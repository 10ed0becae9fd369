// Corrects one red eye: locate it, segment its pupil, trace its outline, measure its colours, check that it is red,
// retouch. Each step may give up. All of them stay near the eye, so the cost does not depend on the size of the
// picture.
#pragma once

#include "ipf/redeye/acceptance.h"
#include "ipf/redeye/retouch.h"

namespace qv::redeye {

/// The step that gave up on an eye.
enum class Refusal {
    OutsideStill,
    NoRedNearPoint,
    NoPupilFound,
    NoPupilShape,
    NoOutline,
    NoRedEdges,
    NoColours,
    NotRed,
    RedRunsOn,
    BeyondTheEye,
    NothingToRecolour
};

/// In words, for people.
const char* describe(Refusal refusal);

struct Attempt {
    std::optional<Correction> correction;
    Refusal refusal = Refusal::OutsideStill; ///< when there is no correction
    std::optional<Redness> redness;          ///< once the outline and colours are known
};

Attempt attemptEye(const Image& still, Point eye);

/// Nothing when the point lies outside the still or no red pupil is found there.
std::optional<Correction> correctEye(const Image& still, Point eye);

/// Whether what was taken for a pupil could lie within an iris of a face whose eye points are `eyeSpacing` pixels
/// apart. The corrector alone knows no scale; a face does.
bool fitsAnIris(const Correction& correction, double eyeSpacing);

} // namespace qv::redeye
