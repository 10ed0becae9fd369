// What the stabiliser takes from the tuning file: record 706, and the lens distortion of the characterisation.
#pragma once

#include "dvs/motion.h"
#include "dvs/printer.h"

#include <vector>

namespace qv::dvs {

/// How the envelope is shared between the axes.
struct AxisWeights {
    int shift = 0; ///< for both translations
    int zoom = 0;
    int rotation = 0;
    int pan = 0;
    int tilt = 0;
};

/// The scale at which motion is measured in sources of at least this size.
struct ResolutionEntry {
    int widthPixels = 0;
    int heightPixels = 0;
    int gridPerArea = 1; ///< cells along the short side of an area
    int waveLength = 64; ///< quads
};

struct Tuning {
    float minLocalMotion = 0;
    PerAxis cutOffFrequency{};            ///< cycles a frame
    std::array<AxisWeights, 3> weights{}; ///< for 2, 4 and 6 axes
    std::vector<ResolutionEntry> resolutions;

    AxisWeights weightsFor(const qv_dvs2_setup& setup) const;
    ResolutionEntry resolutionFor(qv_dvs2_size_bq source) const;
};

/// The defaults when there is no usable record. Throws for a record that is shorter than it claims.
Tuning readTuning(const qv_aiq_tuning_binary* aiqb, const Printer& print);

struct LensDistortion {
    std::array<float, 3> radial{}; ///< for the second, fourth and sixth power of the radius
    float tangentialY = 0;
    float tangentialX = 0;

    static LensDistortion of(const float* values) { return {{values[0], values[1], values[2]}, values[3], values[4]}; }
};

/// A perfect lens when there is no usable record.
LensDistortion readDistortion(const qv_cmc_sections* cmc, const Printer& print);

} // namespace qv::dvs
