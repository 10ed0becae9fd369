/*
 * Sets up the records that steer exposure matching and registration, and derives from them which
 * tables and pyramids are needed. Filling in the initial state ends with giving each record its
 * anchor, and the level counts are later worked out from those anchors, so they need records that
 * have been through that step. Tables and pyramids share one numbering: first one for each record
 * that takes part, in order, then the further copies of the reference's.
 */
#include "ipf/hdr/state.h"

namespace qv::hdr {
namespace {

constexpr int kMostLevelsUsed = 4;
/// Frames are full range, so the levels above this are the whites that the sensor clipped.
constexpr std::uint8_t kHighestUnclippedLevel = 250;

// A record that is neither gets no number of its own, and those after it move down by one.
bool takesPart(const qv_hdr_align_params& record)
{
    return record.isReference || record.registers;
}

} // namespace

qv_hdr_state initialState(Geometry frame)
{
    const int levels = pyramidLevelCount(frame);
    const int used = std::min(levels, kMostLevelsUsed);
    qv_hdr_state state = {.full = packed(frame.width, frame.height),
                          .pyramid = pyramidGeometry(frame),
                          .quarter = quarterGeometry(frame)};
    state.alignment[0] = {.registers = true, .pyramidLevels = used, .levelsUsed = used};
    state.alignment[1] = {.isReference = true, .pyramidLevels = used, .levelsUsed = used};
    // In a frame with six levels, this record's pyramid holds all six although registration uses
    // four; the other two records ask for four.
    state.alignment[2] = {.registers = true,
                          .matchMode = kMatchOnPoints,
                          .pyramidLevels = levels,
                          .levelsUsed = used,
                          .tailLimits = {0, kHighestUnclippedLevel}};
    assignTableIndices(state.alignment);
    return state;
}

bool assignTableIndices(std::span<qv_hdr_align_params> records)
{
    if (std::ranges::count(records, true, &qv_hdr_align_params::isReference) != 1)
        return false;
    const auto reference = std::ranges::find(records, true, &qv_hdr_align_params::isReference);
    // For the initial records this is 1 and ownTables is 3. Frame 0 is unmatched and shares table
    // 1 with the reference; frame 2 is matched but not first, so it gets copy 3.
    const auto referenceTable = static_cast<int>(std::count_if(records.begin(), reference, takesPart));
    const auto ownTables = static_cast<int>(std::ranges::count_if(records, takesPart));

    // The first frame that registers gets the reference's own table. If it is matched, it trims that table, and the
    // unmatched frames must share a copy.
    const auto first = std::ranges::find(records, true, &qv_hdr_align_params::registers);
    const bool referenceIsTrimmed = first != records.end() && first->matchMode != kMatchNone;
    int nextCopy = ownTables;
    int sharedCopy = -1;
    for (qv_hdr_align_params& record : records) {
        if (!record.registers) {
            record.anchor = record.isReference ? referenceTable : record.anchor;
        } else if (record.matchMode != kMatchNone) {
            record.anchor = &record == &*first ? referenceTable : nextCopy++;
        } else if (referenceIsTrimmed) {
            sharedCopy = sharedCopy < 0 ? nextCopy++ : sharedCopy;
            record.anchor = sharedCopy;
        } else {
            record.anchor = referenceTable;
        }
    }
    return true;
}

std::array<int, kPyramidCount> pyramidLevels(std::span<const qv_hdr_align_params, kFrameCount> records)
{
    std::array<int, kPyramidCount> counts{};
    const auto asksTooMuch = [](const auto& frame) {
        return frame.registers && frame.pyramidLevels < frame.levelsUsed;
    };
    if (std::ranges::any_of(records, asksTooMuch))
        return counts;

    std::size_t own = 0;
    for (const qv_hdr_align_params& record : records) {
        // Every pyramid in use starts with one level, so the reference has one even if no frame
        // registers.
        if (takesPart(record))
            counts.at(record.registers ? record.anchor : own) = 1;
        own += takesPart(record);
    }
    own = 0;
    for (const qv_hdr_align_params& record : records) {
        if (record.registers) {
            int& anchor = counts.at(record.anchor);
            // Unmatched frames can share an anchor, so the largest need wins; a matched frame has
            // its anchor to itself. With six levels in the frame, the initial records give 4, 4, 6
            // and 4.
            anchor = record.matchMode == kMatchNone ? std::max(anchor, record.levelsUsed) : record.levelsUsed;
            counts[own] = record.isReference ? std::max(counts[own], record.pyramidLevels) : record.pyramidLevels;
        }
        own += takesPart(record);
    }
    return counts;
}

} // namespace qv::hdr
