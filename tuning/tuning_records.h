// The 3A library's own AIQB records, 0x101 to 0x107.
//
// Here each is checked and cut into its tables. The scalar settings stay raw bytes (StoredRecord) for the algorithm
// that knows their meaning to decode: all of 0x101, 0x103 and 0x106, and the fixed parts of 0x102, 0x104 and 0x105.
#pragma once

#include "common/byte_reader.h"
#include "tuning/characterisation.h"

namespace qv::tuning {

/// A copy of a whole record.
struct StoredRecord {
    std::uint8_t version = 0;
    std::vector<std::uint8_t> bytes; ///< the 8-byte head included

    /// A reader of the whole record, standing at `offset`: by default just past the head.
    ByteReader reader(std::uint64_t offset = 8) const { return ByteReader(bytes).seek(offset); }
};

/// Record 0x102, whose fixed part has 36 bytes.
struct ToneRecord : StoredRecord {
    struct Entry {
        std::uint16_t key = 0;
        std::vector<std::uint16_t> toneCurve; ///< equally long in every entry; may be empty
        std::vector<std::uint16_t> gainCurve; ///< likewise
    };

    std::vector<Entry> entries;
    std::optional<std::array<std::uint16_t, 7>> extension; ///< from version 101
};

/// Record 0x103: at least 40 bytes.
struct FocusRecord : StoredRecord {
    bool calibratesFromOptics = false;
    bool calibratesFromNvm = false;
};

/// The cross-section of a band of the white-point locus.
struct LocusBand {
    ColourRatios first;
    ColourRatios second;
};

/// As in the file, and in the makernote.
struct LocusPoint {
    std::uint16_t cct = 0;
    LocusBand middle;
    LocusBand outer;
    LocusBand inner;
};
QV_PIN_SIZE(LocusPoint, 26);

/// Record 0x104, whose fixed part has 78 bytes. Read the locus from `locusTables`: only there is it corrected by the
/// NVM.
struct WhiteBalanceRecord : StoredRecord {
    struct BrightnessRange {
        std::uint32_t brightness = 0;
        std::uint16_t lowestCct = 0;
        std::uint16_t highestCct = 0;
    };

    struct LocusTable {
        std::uint32_t brightness = 0;
        std::vector<LocusPoint> points; ///< highest temperature first
    };

    struct Preference {
        std::uint32_t lowBrightness = 0;
        std::uint32_t highBrightness = 0;
        std::uint16_t cct = 0;
        ColourRatios target;
        std::uint16_t lowStrengthPercent = 0;
        std::uint16_t highStrengthPercent = 0;
    };

    std::uint16_t level = 0; ///< the first setting: above 1 the record is used, at 3 the NVM corrects its locus
    std::vector<BrightnessRange> brightnessRanges;
    std::vector<LocusTable> locusTables; ///< at most 10, none shorter than the first
    std::vector<ColourRatios> skinPoints;
    std::vector<Preference> preferences;
    std::optional<std::array<std::uint16_t, 23>> extension; ///< from version 101
};

/// Record 0x105, whose fixed part has 72 bytes. An optional block is empty when the version or the size rules it out.
struct ExposureRecord : StoredRecord {
    using Block = std::vector<std::uint8_t>;

    struct Mode {
        std::uint8_t frameKind = 0;
        std::uint8_t operatingMode = 0;
        std::uint16_t program = 0; ///< counted from 1, never above the number of programs; 0: no entry
    };

    std::vector<std::array<std::int32_t, 12>> programs; ///< may be empty
    std::vector<Mode> modes;
    std::optional<std::int32_t> evOffsetQ16;                   ///< from version 101
    std::vector<std::array<std::uint32_t, 3>> flashThresholds; ///< from 101: one for each program
    Block shadowAndHold;                                       ///< from 102: 4 bytes
    Block smoothing;                                           ///< from 103: 2 bytes
    Block faceLevels;                                          ///< from 104: 8 bytes
    Block darkSubject;                                         ///< from 105: 2 bytes
    Block faceValidity;                                        ///< from 106: 6 bytes
    Block flickerAndSteps;                                     ///< from 107: 6 bytes
};

/// Record 0x106: at least 16 bytes.
struct ShadingRecord : StoredRecord {
    bool resamplesNvmBicubically = false;
};

/// Record 0x107: colour saturation by scene brightness.
struct SaturationRecord {
    struct Point {
        std::uint16_t brightness = 0;
        std::uint16_t factorPercent = 0;
    };

    bool enabled = false;
    std::vector<Point> points;
};

/// A record that is absent or was refused is empty.
struct TuningRecords {
    std::optional<StoredRecord> general;            ///< 0x101
    std::optional<ToneRecord> tone;                 ///< 0x102
    std::optional<FocusRecord> focus;               ///< 0x103
    std::optional<WhiteBalanceRecord> whiteBalance; ///< 0x104
    std::optional<ExposureRecord> exposure;         ///< 0x105
    std::optional<ShadingRecord> shading;           ///< 0x106
    std::optional<SaturationRecord> saturation;     ///< 0x107
};

/// No records at all unless the blob is a sound AIQB. A later record of an id replaces an earlier one.
TuningRecords parseTuningRecords(Bytes aiqb);

} // namespace qv::tuning
