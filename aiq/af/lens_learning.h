// Learns a module's real travel from its own searches: from where steps change the picture, and from where searches
// end in focus. Many subjects are far away, so the ends near infinity cluster at the true infinity position.
#pragma once

#include "aiq/af/learned_data.h"
#include "aiq/aiqd.h"

namespace qv::aiq::af {

class LensLearning {
public:
    /// Resumes from the incoming records that are sound. A table among them takes the place of `lens`.
    LensLearning(Position positionCount, const Optics& optics, const PersistentData& aiqd, LensTable& lens);

    /// A step of a search changed a focus value by `changePercent`. Positions beyond the records are passed over.
    void measureMove(const LensTable& lens, Position from, Position to, int changePercent);

    /// A search has ended in focus.
    void observeFocus(const LensTable& lens, Position position);

    /// After each search.
    void adjust(LensTable& lens);

    /// Valid until the next call.
    Bytes aiqdRecord(AiqdRecord record, const LensTable& lens);

private:
    Position endOfInfinitySide(const LensTable& lens) const { return lens.infinity + optics_.infinityTolerance; }
    void countOnSide(const LensTable& lens, Position position, int oldAverage);
    void addToEstimate(const LensTable& lens, Position position);
    void moveSideBoundary(const LensTable& lens);
    void reestimateInfinity(const LensTable& lens);

    Optics optics_;
    EndsRecord ends_;
    MoveRecord moves_;
    std::vector<std::uint8_t> outgoing_;
};

} // namespace qv::aiq::af
