// What lens learning remembers, and the three aiqd records in which it outlasts a restart.
//
// A position is "quiet" when the focus values hardly change on steps to or from it, as they do once the lens rests
// against a stop, and "lively" otherwise. The ends of the lively stretch are the ends of the lens's real travel.
#pragma once

#include "aiq/af/lens.h"
#include "common/byte_reader.h"

#include <optional>
#include <vector>

namespace qv::aiq::af {

inline constexpr std::uint32_t kChangesKept = 20;

/// Measurements on one side of the range. The counts are kept modulo 2^32.
struct SideCounts {
    std::uint32_t quiet = 0;
    std::uint32_t lively = 0;
};

/// The measurements. Each vector has an entry for each position.
struct MoveRecord {
    MoveRecord(Position positionCount, const Optics& optics, const LensTable& lens);

    Position positions() const { return static_cast<Position>(counts.size()); }
    /// The caller's positions are not checked by anyone else; one outside the arrays is not learned from.
    bool covers(Position position) const { return position >= 0 && position < positions(); }

    std::vector<std::array<std::uint8_t, kChangesKept>> changes; ///< a ring, in percent
    std::vector<std::uint32_t> counts;
    std::vector<std::uint16_t> averages; ///< 0 until measured
    std::vector<std::uint32_t> sums;
    SideCounts infinitySide;
    SideCounts macroSide;
    std::uint16_t sideBoundary; ///< the last position of the infinity side, as of the last estimate

    // Where searches have ended in focus.
    std::vector<std::uint32_t> focusCounts;
    std::uint32_t focusTotal = 0;
    std::uint16_t lowestFocus;
    std::uint16_t highestFocus = 0;
    float weightSum = 0;
    float weightedPositionSum = 0;
    std::uint16_t infinityEstimate = 0;
};

/// The few lowest, or highest, positions of a class.
struct EndList {
    std::vector<std::uint16_t> entries; ///< its size is the capacity
    std::uint16_t count = 0;
    std::uint16_t bound = 0; ///< the innermost entry
    std::uint16_t boundIndex = 0;
    std::uint16_t outermost = 0;
    std::uint32_t total = 0; ///< of the entries' measurements, each counted up to kChangesKept
    std::uint32_t mean = 0;  ///< weighted by them

    // Of the outermost percent of the side's lively measurements.
    std::uint16_t rankedMean = 0;
    std::uint16_t rankedPosition = 0;
};

// Stored in place of a position that is not known yet. They lie above every real one.
inline constexpr std::uint16_t kUnknownPosition = 0x7F7F;
inline constexpr std::uint32_t kUnknownMean = 0x01010101;
inline constexpr std::uint16_t kLowestOfNone = 8191;

struct ClassEnds {
    EndList low;
    EndList high;
};

struct EndsRecord {
    explicit EndsRecord(Position positionCount);

    ClassEnds quiet;
    ClassEnds lively;
    std::uint32_t lowRankedCount = 0; ///< how many measurements the last ranking took in
    std::uint32_t highRankedCount = 0;
    std::uint16_t capacity; ///< of each list
};

/// The header record: the format tags of the other two.
inline constexpr std::uint32_t kRecordTag = 0x131126;

std::vector<std::uint8_t> encode(const MoveRecord& moves);
std::vector<std::uint8_t> encode(const EndsRecord& ends, const LensTable& lens);

/// Leaves `moves` as it is unless the bytes are a sound record of the same size.
void decode(Bytes record, MoveRecord& moves);

/// The same for `ends`, and for `lens`, which also stays when the record's table is unusable.
void decode(Bytes record, Position positionCount, EndsRecord& ends, LensTable& lens);

} // namespace qv::aiq::af
