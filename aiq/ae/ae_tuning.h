// AE's tuning: record 0x105 decoded, with the default of everything that the record lacks.
#pragma once

#include "aiq/ae/exposure_program.h"
#include "aiq/ae/fixed_point.h"
#include "tuning/tuning_records.h"

#include <qv/aiq.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace qv::aiq::ae {

struct Features {
    bool motionAdaptation = true;
    bool darkSubject = true;
    bool facePriority = true;
    bool stillHold = true;
    bool highContrastFlash = false;

    /// `switches` may be null.
    Features overriddenBy(const qv_aiq_ae_switches* switches) const;
};

/// Levels are shares of the histogram's range.
struct TargetTuning {
    float highlightPercentile = fromQ16(65077);
    float highlightLevel = fromQ16(52428); ///< where that percentile should lie
    float highlightAllowance = 2;          ///< how much brighter than that a clipped cell is taken to be
    float lowestMidTone = fromQ15(5242);
    float highestMidTone = fromQ15(16384);
    float shadowLevel = fromQ15(2621); ///< the median should not lie below it
    float darkSubjectLevel = 0;

    int lowLightBrightness = 100;        ///< below it, all levels are dimmed...
    int darkestBrightness = 10;          ///< ...most of all from here down...
    float darkestFactor = fromQ15(8192); ///< ...by this factor

    float lowestFaceLevel = fromQ15(3932);
    float highestFaceLevel = fromQ15(21299);
    float fullFaceArea = fromQ15(3276); ///< the share of the frame from which a face is corrected in full
    std::uint32_t faceMemoryUs = 0;

    float evOffset = 0;
    float filterSeconds = 1;
};

/// A dead band is a distance from the target, in thousandths, within which the exposure stays as it is.
struct ConvergenceTuning {
    int deadBand = 20;
    int settledDeadBand = 20;
    int settledDeadBandWithFace = 20;
    float smoothingGain = 1;
    bool interpolates = true;
    int interpolationFrames = 2; ///< frames between two computations, over which a step is spread
    int stillFrameLimit = 1;     ///< stills beyond this many count as converged
    int heldCycleLimit = 3;      ///< so do frames under the assist light, beyond this many times interpolationFrames
};

/// What a frame kind and an operating mode select.
struct Mode {
    ExposureProgram program;
    std::uint32_t flashThreshold = 100000; ///< the total exposure above which flash is needed
};

struct Tuning {
    /// A record without any program gets the default one.
    explicit Tuning(const std::optional<tuning::ExposureRecord>& record);

    const Mode& modeFor(qv_aiq_frame_kind frameKind, std::uint32_t operatingMode) const;

    bool enabled = true;
    Features features;
    std::int32_t initialTimeUs = 15000;
    float initialAnalogGain = 1;
    float initialDigitalGain = 1;
    TargetTuning target;
    ConvergenceTuning convergence;
    int preFlashFrames = 1;
    std::uint32_t defaultFlickerMode = QV_AIQ_FLICKER_AUTO; ///< while detection is undecided
    std::vector<Mode> modes{1};                             ///< never empty
    std::vector<tuning::ExposureRecord::Mode> modeTable;
};

} // namespace qv::aiq::ae
