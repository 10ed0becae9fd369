// What the module's calibration says about a light: its colour matrices and its colour temperature.
// The look-ups never fail: without calibration they give identity matrices and temperature 0.
#pragma once

#include "common/chromaticity.h"
#include "common/maths.h"
#include "tuning/calibration_set.h"

#include <cstdint>
#include <span>
#include <vector>

namespace qv::aiq {

struct LightMatrices {
    Matrix3 statistics = kIdentityMatrix; ///< corrects the colours of white-balanced statistics
    Matrix3 inverse = kIdentityMatrix; ///< of `statistics` at a calibrated light; interpolated by itself between them
    Matrix3 correction = kIdentityMatrix; ///< corrects the colours of the picture
};

class ColorCalibration {
public:
    explicit ColorCalibration(const tuning::CalibrationSet& calibration);

    /// Interpolated between the two calibrated lights around `cct`; beyond them, those of the nearest.
    LightMatrices matricesForCct(std::uint32_t cct) const;

    /// The mean of the lights' correction matrices, weighted by inverse square distance from the white point.
    /// `weights` is empty, or receives lightCount() weights in the order of rising temperature.
    Matrix3 correctionForWhitePoint(float redOverGreen, float blueOverGreen, std::span<float> weights = {}) const;

    /// In kelvin, interpolated between the two cross-sections of the locus that the white point lies between.
    std::uint32_t cctOf(float redOverGreen, float blueOverGreen) const;

    std::size_t lightCount() const { return lights_.size(); }
    std::span<const Matrix3> correctionsInCalibrationOrder() const { return corrections_; }

private:
    struct Light {
        chroma::Point white;
        std::uint32_t cct = 0;
        LightMatrices matrices;
    };

    /// A line across the locus. Lights of a higher temperature lie on its left.
    struct CrossSection {
        chroma::Segment line;
        std::uint32_t cct = 0;
    };

    void loadLights(const tuning::Characterisation& cmc);
    void loadLocus(const tuning::CalibrationSet& calibration);

    std::vector<Light> lights_; ///< by rising temperature
    std::vector<Matrix3> corrections_;
    std::vector<CrossSection> locus_; ///< by rising temperature
};

} // namespace qv::aiq
