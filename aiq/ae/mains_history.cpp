#include "aiq/ae/mains_history.h"

#include <algorithm>

namespace qv::aiq::ae {

namespace {

/// A majority needs the weight of this many fresh decisions.
constexpr std::uint32_t kQuorum = 7;

} // namespace

void MainsHistory::add(std::uint32_t mains)
{
    const std::uint32_t newest = writeCount++ % kLength;
    decisions[newest] = static_cast<std::uint8_t>(mains);

    // A decision weighs kLength when it is fresh, and one less for each that has followed.
    const auto votesFor = [&](std::uint32_t candidate) {
        std::uint32_t votes = 0;
        for (std::uint32_t age = 0; age < kLength; ++age) {
            if (decisions[(newest + kLength - age) % kLength] == candidate)
                votes += kLength - age;
        }
        return votes;
    };
    const std::uint32_t for50Hz = votesFor(QV_AIQ_FLICKER_50HZ);
    const std::uint32_t for60Hz = votesFor(QV_AIQ_FLICKER_60HZ);
    if (std::max(for50Hz, for60Hz) < kQuorum * kLength)
        majority = QV_AIQ_FLICKER_AUTO;
    else
        majority = for50Hz > for60Hz ? QV_AIQ_FLICKER_50HZ : QV_AIQ_FLICKER_60HZ;
}

} // namespace qv::aiq::ae
