// Every constant of white balance: built-in defaults, overridden by record 0x104.
#pragma once

#include "tuning/tuning_records.h"

#include <qv/aiq.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace qv::aiq::awb {

/// Cells at the frame's edges that are left out.
struct Margins {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

/// `qv_aiq_awb_tuning`. The makernote holds it as it stands, so its layout is fixed; the tables stay in the record, and
/// the words for their addresses are 0. Levels are those of the 8-bit cells; lengths along the locus are in intervals.
struct Tuning {
    std::uint32_t recordLevel = 2;
    float refinedShare = 1; ///< of the refined point, against the raw estimate
    std::uint32_t initialCct = 4500;
    std::int32_t locusPointCount = 28;
    std::uint32_t histogramBins = 256;
    float settledDeviation = 0.05F; ///< convergence distance 0
    float farDeviation = 0.45F;     ///< convergence distance 1

    // Which cells count.
    float darkLevel = 3;
    float darkLevelPerGain = 0.4F;
    std::int32_t maxSaturation = 3;
    float boxWidening = 1.6F;
    std::uint32_t minValidCells = 10;
    Margins margins;

    // The estimators.
    float brightestWeight = 0.25F;
    float greyWorldWeight = 0.45F; ///< for each unit of scene contrast
    float occupancyWeight = 7;
    float gamutWeight = 0;
    float initialWeightedGreyWeight = 0.45F;
    float occupiedShare = 0.0002F; ///< of all cells: a level with more is occupied
    float occupiedSharePerGain = 0.0001F;
    float lowPercentile = 0.1F;
    float highPercentile = 0.9F;

    // Smoothing.
    float previewWindowSeconds = 1;
    float videoWindowSeconds = 1;
    float otherWindowSeconds = 1;
    std::uint32_t minSmoothedFrames = 8;
    std::uint32_t rangeFilterLength = 4;
    float weakEvidence = 0.05F;         ///< below it, automatic mode holds its white point...
    std::uint32_t framesBeforeHold = 8; ///< ...once that rests on more frames than this
    std::uint32_t startUpRuns = 10;

    // How far the bands reach beyond the search range: 1 is not at all, 2 a whole interval.
    float middleExtension = 1.2F;
    float outerExtension = 1.6F;

    // The gamut estimator.
    float gamutThreshold = 0; ///< 0 is the mean area, 1 the largest
    float gamutCeiling = 1.45F;
    float gamutGreenFloor = 0.75F;
    float gamutRedBlueFloor = 0.1F;
    float gamutDesaturation = 0;
    std::int32_t gamutFirstEighths = 3;
    std::int32_t gamutLastEighths = 3;
    std::array<float, 3> unused{1, 0.125F, 0.5F};

    // Refinement.
    std::int32_t searchLength = 4;
    std::int32_t minSearchLength = 4;
    float evidenceScale = 16;
    float innerCellWeight = 1;
    float middleCellWeight = 0.2F;
    float outerCellWeight = 0.08F;
    float brightCellLevel = 100;
    float dimCellLevel = 10;
    float dimCellWeight = 0.001F;
    float strongBandSupport = 0.001F; ///< band weight for each valid cell
    float fairBandSupport = strongBandSupport * 0.2F;
    float weakBandSupport = fairBandSupport * 0.5F;

    // Skin: distances from the acceptable colours.
    float skinIgnoredDistance = 0.4F;
    float skinCorrectedDistance = 0.2F;
    std::uint32_t skinTableAddress = 0;
    std::uint32_t skinPointCount = 0;

    // By how much the flash brightens a frame.
    float flashIgnoredRatio = 1.3F;
    float flashDominantRatio = 3.2F;

    std::uint32_t preferenceTableAddress = 0;
    std::uint32_t preferenceCount = 0;
    std::array<std::uint32_t, 3> brightnessTableAddresses{};
    std::uint32_t brightnessRangeCount = 0;

    /// In the order of the modes. The record can set the first eight.
    std::array<qv_aiq_cct_range, 11> presetRanges{{{5000, 7000},
                                                   {5500, 9000},
                                                   {6000, 7000},
                                                   {2700, 5500},
                                                   {2700, 3100},
                                                   {2700, 3000},
                                                   {2700, 6000},
                                                   {2700, 6500},
                                                   {1800, 2000},
                                                   {5000, 12000},
                                                   {5000, 10000}}};
    std::uint32_t daylightCct = 5500; ///< where a search leans when nothing else decides

    /// {0, 0} for a mode that is not a preset.
    qv_aiq_cct_range presetRange(std::uint32_t mode) const;
};
static_assert(sizeof(Tuning) == 368 && offsetof(Tuning, brightestWeight) == 0x40 &&
              offsetof(Tuning, middleExtension) == 0x84 && offsetof(Tuning, searchLength) == 0xB4 &&
              offsetof(Tuning, skinTableAddress) == 0xEC && offsetof(Tuning, presetRanges) == 0x114);

using Record = tuning::WhiteBalanceRecord;

/// The record, if there is one and it asks to be used. Its locus is used either way.
const Record* enabledRecord(const tuning::TuningRecords& records);

/// The defaults when `record` is null.
Tuning loadTuning(const Record* record);

} // namespace qv::aiq::awb
