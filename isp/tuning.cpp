/*
 * Decodes the ISP's records of a tuning blob into sets for still, preview and video, and ranks
 * those sets for a frame. The walk over the blob finds the set from the range of a record's id and
 * the kind from its place in that range. A kind that a set lacks stays empty, so a lookup can move
 * on to the next set. The ranking holds pointers into the Tuning, which must outlive it and stay
 * where it is.
 */
#include "isp/tuning.h"

#include "common/status.h"
#include "tuning/container.h"

#include <cstddef>

namespace qv::isp {
namespace {

// The first ids below are multiples of this, so a remainder gives the kind and the rest gives the
// set: 0x183 is kind 3, TuningTriple, of the video set.
constexpr std::uint16_t kIdsPerSet = 0x40;
constexpr std::uint16_t kFirstStillId = 0x140;
constexpr std::uint16_t kFirstVideoId = 0x180;
constexpr std::uint16_t kFirstPreviewId = 0x1C0;

/// A record's id, counted from the first id of its set.
enum class RecordKind {
    Identity = 1,
    General = 2,
    TuningTriple = 3,
    ToneCurve = 4,
    HueTables = 5,
    GainPair = 6,
    GainQuint = 7,
    GainTripleB = 8,
    GainQuad = 9,
    SharpenOctet = 10,
    DenoiseOctetBytes = 11,
    Strength = 12,
    TuningPair = 13,
    GainTripleA = 14,
    GainSingle = 15,
    SharpeningLimits = 16,
    Spare = 17,
    DenoiseOctetWords = 18,
};

/// A count, then that many entries of a gain and `Stored` values.
template <std::size_t Count, typename Value = std::uint16_t, std::size_t Stored = Count>
GainTable<Count> readGainTable(ByteReader& reader)
{
    GainTable<Count> table;
    // The count comes from the blob, so it is checked against the bytes that are there before any
    // memory is taken for it. If it is refused, the table stays empty.
    const std::uint16_t count = reader.u16();
    if (reader.requireItems(count, sizeof(std::uint16_t) + Stored * sizeof(Value)))
        table.entries.resize(count);
    for (auto& entry : table.entries) {
        entry.gainQ8 = reader.u16();
        // With Stored below Count, the remaining values keep their defaults for the caller to fill
        // in.
        for (std::size_t i = 0; i < Stored; ++i)
            entry.values[i] = reader.read<Value>();
    }
    return table;
}

// The layout grew by appending. All entries come first with 8 of their 12 values, then from
// version 101 one exponent, then from 102 the 4 thresholds of each entry. That is why the
// thresholds need a second pass, after the exponent has been read.
SharpenOctetTable readSharpenOctet(ByteReader& reader, std::uint16_t version)
{
    using Octet = SharpenOctetTable;
    Octet octet{readGainTable<12, std::uint16_t, Octet::kThresholds>(reader)};
    if (version >= 101)
        octet.exponent = static_cast<std::uint8_t>(reader.u16());
    for (auto& entry : octet.table.entries) {
        // The lower limits are signed but were read as unsigned: 0xFFF0 arrives as 65520 and
        // becomes -16.
        for (std::size_t i = Octet::kLowerLimits; i < Octet::kThresholds; ++i)
            entry.values[i] = static_cast<std::int16_t>(entry.values[i]);
        for (std::size_t i = Octet::kThresholds; version >= 102 && i < entry.values.size(); ++i)
            entry.values[i] = reader.u16();
    }
    return octet;
}

/// A pair of zeros counts as no record, and leaves the choice to the next set.
std::optional<TuningPair> readTuningPair(ByteReader& reader, std::uint16_t version)
{
    // Before version 101 there is just the low half, and high stays 0.
    TuningPair pair{.low = reader.u16()};
    if (version >= 101)
        pair.high = reader.u16();
    return pair.low != 0 || pair.high != 0 ? std::optional(pair) : std::nullopt;
}

/// The ISP's records keep a 16-bit version where other records have a format byte and a reserved one.
std::uint16_t versionOf(const tuning::Record& record)
{
    constexpr std::uint64_t kVersionOffset = offsetof(tuning::libtbd_record_head, format);
    return record.reader(kVersionOffset).u16();
}

bool decodeRecord(const tuning::Record& record, TuningSet& set)
{
    ByteReader reader = record.reader();
    const std::uint16_t version = versionOf(record);
    // A kind that is not listed ends in the default case, which makes loadTuning refuse the whole
    // blob.
    switch (static_cast<RecordKind>(record.id % kIdsPerSet)) {
    // These are accepted without being decoded, yet they still mark the set as loaded.
    case RecordKind::Identity:
    case RecordKind::General:
    case RecordKind::Spare:
        break;
    case RecordKind::TuningTriple:
        set.tuningTriple = reader.read<qv_isp_2_2_tuning_triple>();
        break;
    case RecordKind::ToneCurve:
        // The count is the argument, so it is read before the entries that follow it.
        set.toneCurve = reader.readVector<std::uint16_t>(reader.u16());
        break;
    case RecordKind::HueTables:
        set.hueTables = reader.readVector<HueTable>(reader.u16());
        break;
    case RecordKind::GainPair:
        set.gainPair = readGainTable<2>(reader);
        break;
    case RecordKind::GainQuint:
        set.gainQuint = readGainTable<5>(reader);
        break;
    case RecordKind::GainTripleB:
        set.gainTripleB = readGainTable<3>(reader);
        break;
    case RecordKind::GainQuad:
        set.gainQuad = readGainTable<4>(reader);
        break;
    case RecordKind::SharpenOctet:
        set.sharpenOctet = readSharpenOctet(reader, version);
        break;
    case RecordKind::DenoiseOctetBytes:
        // The values are kept as read; the factor of 32 goes along with the table for its first
        // two values. This kind and DenoiseOctetWords fill the same member, so the later one in
        // the blob wins.
        set.denoiseOctet = DenoiseOctetTable{readGainTable<8, std::uint8_t>(reader), 32};
        break;
    case RecordKind::Strength:
        set.strength = reader.read<qv_isp_2_2_strength>();
        break;
    case RecordKind::TuningPair:
        set.tuningPair = readTuningPair(reader, version);
        break;
    case RecordKind::GainTripleA:
        set.gainTripleA = readGainTable<3>(reader);
        break;
    case RecordKind::GainSingle:
        set.gainSingle = readGainTable<1>(reader);
        break;
    case RecordKind::SharpeningLimits:
        // The braces matter: they guarantee that middle is read before outer, which the arguments
        // of an ordinary call would not.
        set.sharpeningLimits = SharpeningLimits{reader.u16(), reader.u16()};
        break;
    case RecordKind::DenoiseOctetWords:
        set.denoiseOctet = DenoiseOctetTable{readGainTable<8>(reader)};
        break;
    default:
        return false;
    }
    set.loaded = true;
    // The reads above are not checked one by one; a record that ran short shows up here.
    return reader.ok();
}

/// Null for another library's record.
TuningSet* setOf(Tuning& tuning, std::uint16_t id)
{
    // Rounds the id down to the first of its set, so 0x153 gives 0x140.
    switch (id - id % kIdsPerSet) {
    case kFirstStillId:
        return &tuning.still;
    case kFirstVideoId:
        return &tuning.video;
    case kFirstPreviewId:
        return &tuning.preview;
    default:
        return nullptr;
    }
}

} // namespace

FrameTuning Tuning::forFrame(qv_aiq_frame_kind kind) const
{
    // A set without records is replaced by the still set, so find never meets a null pointer.
    // Having the still set twice just repeats a fruitless lookup.
    const auto orStill = [&](const TuningSet& set) { return set.loaded ? &set : &still; };
    // Preview and video frames fall back on each other before the still set, but only if their own
    // set is loaded. With just still and video loaded, a preview frame gets still, still, video.
    if (kind == QV_AIQ_FRAME_PREVIEW && preview.loaded)
        return FrameTuning({&preview, orStill(video), &still});
    if (kind == QV_AIQ_FRAME_VIDEO && video.loaded)
        return FrameTuning({&video, orStill(preview), &still});
    return FrameTuning({&still, orStill(preview), orStill(video)});
}

Tuning loadTuning(Bytes aiqb)
{
    if (!tuning::isSoundAiqb(aiqb))
        throw Error(QV_ERR_DATA);

    Tuning loaded;
    // Keeps pace with the loop, record by record, so that it ends up at the first bytes that
    // recordsOf did not yield.
    ByteReader rest = ByteReader(aiqb).skip(sizeof(tuning::libtbd_blob_head));
    for (const tuning::Record& record : tuning::recordsOf(aiqb)) {
        rest.skip(record.bytes.size());
        // Records of other libraries are passed over, but they have already been counted in
        // `rest`.
        TuningSet* set = setOf(loaded, record.id);
        if (set && !decodeRecord(record, *set))
            throw Error(QV_ERR_DATA);
    }
    // Zeros may pad the blob. Any other size word here is that of a record that does not fit.
    if (rest.u32() != 0)
        throw Error(QV_ERR_DATA);
    return loaded;
}

} // namespace qv::isp
