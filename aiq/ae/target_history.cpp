/*
 * Keeps the traces of the last target computations in a ring and writes the whole ring to the
 * makernote whenever one is added. add() overwrites the oldest slot, then record() collects one
 * field from all slots into an array for each entry. The slot number goes out before slot_ moves
 * on, so it names the newest trace.
 */
#include "aiq/ae/target_history.h"

#include <algorithm>

namespace qv::aiq::ae {

namespace {

constexpr qv_mkn_dnid kNewestSlotRecord = 78;

} // namespace

template <typename Value>
void TargetHistory::record(qv_mkn_dfid format, qv_mkn_dnid name, Value TargetTrace::*field) const
{
    // Ordered by slot, not by age. Slots that have not been filled yet give zeros.
    std::array<Value, kLength> values{};
    // The pointer to member serves as the function that picks the field from each trace.
    std::ranges::transform(traces_, values.begin(), field);
    makernote_.add(format, name, values);
}

void TargetHistory::add(const TargetTrace& trace)
{
    traces_[slot_] = trace;
    record(QV_MKN_FMT_U32, 62, &TargetTrace::highlightTarget);
    record(QV_MKN_FMT_U32, 63, &TargetTrace::lumaHighlight);
    record(QV_MKN_FMT_U32, 145, &TargetTrace::channelHighlight);
    record(QV_MKN_FMT_F32, 64, &TargetTrace::lowestMidTone);
    record(QV_MKN_FMT_F32, 140, &TargetTrace::shadowLevel);
    record(QV_MKN_FMT_F32, 65, &TargetTrace::highestMidTone);
    record(QV_MKN_FMT_F32, 66, &TargetTrace::dimmedLowestMidTone);
    record(QV_MKN_FMT_F32, 67, &TargetTrace::dimmedHighestMidTone);
    record(QV_MKN_FMT_F32, 68, &TargetTrace::biasedLowestMidTone);
    record(QV_MKN_FMT_S32, 69, &TargetTrace::afterMidTones);
    record(QV_MKN_FMT_S32, 70, &TargetTrace::afterClamping);
    record(QV_MKN_FMT_S32, 142, &TargetTrace::afterShadows);
    record(QV_MKN_FMT_S32, 71, &TargetTrace::afterFaces);
    record(QV_MKN_FMT_S32, 72, &TargetTrace::afterDarkSubject);
    record(QV_MKN_FMT_S32, 73, &TargetTrace::afterFiltering);
    record(QV_MKN_FMT_U32, 74, &TargetTrace::nextTotal);
    record(QV_MKN_FMT_U32, 75, &TargetTrace::level);
    record(QV_MKN_FMT_U32, 139, &TargetTrace::median);
    record(QV_MKN_FMT_U32, 76, &TargetTrace::brightness);
    makernote_.add(QV_MKN_FMT_S32, kNewestSlotRecord, slot_);
    // The sixth trace lands in slot 0 again, and slot 1 then holds the oldest.
    slot_ = (slot_ + 1) % kLength;
}

} // namespace qv::aiq::ae
