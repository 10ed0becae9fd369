// The ISP's records of the tuning blob, decoded. There are three sets of the same kinds of record: one for stills,
// which every tuning needs, and optional ones for preview and video. A frame takes each kind from the best set that
// has it.
#pragma once

#include "common/byte_reader.h"
#include "isp/gain_table.h"

#include <qv/isp.h>

namespace qv::isp {

constexpr std::size_t kHueSectorCount = 16;

/// A 2 x 2 matrix, row by row, for each sector of hue; 8192 is 1.
using HueMatricesQ13 = std::array<std::array<std::int16_t, 4>, kHueSectorCount>;

struct HueTable {
    /// The other kinds, 1 to 5, stand for the effects from QV_ISP_EFFECT_SKY_BLUE on.
    static constexpr std::uint16_t kForLight = 0;

    std::uint16_t kind = kForLight;
    std::uint16_t cct = 0;
    HueMatricesQ13 matrices{};
};
QV_PIN_SIZE(HueTable, 132);

struct TuningPair {
    std::uint16_t low = 0;
    std::uint16_t high = 0;
};

struct SharpeningLimits {
    std::uint16_t middle = 0;
    std::uint16_t outer = 0;
};

struct DenoiseOctetTable {
    GainTable<8> table;
    int leadingFactor = 1; ///< for the first two values, which a record of bytes holds coarsely
};

struct SharpenOctetTable {
    /// Where the parts of qv_isp_2_2_gain_octet stand among an entry's values.
    static constexpr std::size_t kStrengths = 0;
    static constexpr std::size_t kUpperLimits = 4;
    static constexpr std::size_t kLowerLimits = 6;
    static constexpr std::size_t kThresholds = 8;

    GainTable<12> table;
    std::uint8_t exponent = 1;
};

struct TuningSet {
    bool loaded = false; ///< it had a record, of whatever kind

    std::optional<std::vector<std::uint16_t>> toneCurve;
    std::optional<std::vector<HueTable>> hueTables;
    std::optional<qv_isp_2_2_strength> strength;
    std::optional<qv_isp_2_2_tuning_triple> tuningTriple;
    std::optional<TuningPair> tuningPair;
    std::optional<SharpeningLimits> sharpeningLimits;
    std::optional<GainTable<1>> gainSingle;
    std::optional<GainTable<2>> gainPair;
    std::optional<GainTable<3>> gainTripleA;
    std::optional<GainTable<3>> gainTripleB;
    std::optional<GainTable<4>> gainQuad;
    std::optional<GainTable<5>> gainQuint;
    std::optional<DenoiseOctetTable> denoiseOctet;
    std::optional<SharpenOctetTable> sharpenOctet;
};

/// The three sets in the order in which one kind of frame prefers them.
class FrameTuning {
public:
    explicit FrameTuning(std::array<const TuningSet*, 3> sets) : sets_(sets) {}

    /// Null when no set has the record.
    template <typename Record>
    const Record* find(std::optional<Record> TuningSet::*kind) const
    {
        for (const TuningSet* set : sets_)
            if (const std::optional<Record>& record = set->*kind)
                return &*record;
        return nullptr;
    }

private:
    std::array<const TuningSet*, 3> sets_;
};

struct Tuning {
    TuningSet still;
    TuningSet preview;
    TuningSet video;

    FrameTuning forFrame(qv_aiq_frame_kind kind) const;
};

/// Throws QV_ERR_DATA for a damaged blob, an unknown kind of record, or a record that is shorter than it claims.
Tuning loadTuning(Bytes aiqb);

} // namespace qv::isp
