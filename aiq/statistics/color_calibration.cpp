/*
 * Loads the calibrated lights and the locus into tables ordered by colour temperature, then
 * answers look-ups from them. A temperature is placed between its two neighbouring lights, while a
 * white point draws on all lights for its matrix and on two cross-sections for its temperature.
 * The tables are filled once by the constructor, and the bracketing searches depend on their
 * rising order.
 */
#include "aiq/statistics/color_calibration.h"

#include "common/numeric.h"

#include <algorithm>

namespace qv::aiq {
namespace {

Matrix3 fromQ16(const std::array<std::int32_t, 9>& matrix)
{
    Matrix3 result{};
    std::transform(matrix.begin(), matrix.end(), result.begin(),
                   [](std::int32_t element) { return static_cast<float>(element) / 65536; });
    return result;
}

void addScaled(Matrix3& sum, const Matrix3& matrix, float weight)
{
    for (std::size_t i = 0; i < sum.size(); ++i)
        sum[i] += weight * matrix[i];
}

Matrix3 blend(const Matrix3& from, const Matrix3& to, float share)
{
    Matrix3 result{};
    addScaled(result, from, 1 - share);
    addScaled(result, to, share);
    return result;
}

chroma::Segment lineThrough(const tuning::ColourRatios& start, const tuning::ColourRatios& end)
{
    return {{start.red(), start.blue()}, {end.red(), end.blue()}};
}

double nearness(const chroma::Point& a, const chroma::Point& b)
{
    constexpr float kSamePlace = 1e-6F;
    // The floor caps the result at about 1,000,000 for a white point that lies on a light; a
    // distance of 0.1 gives 100. std::max returns its first argument when that is NaN, so a NaN
    // distance still reaches the check on the total.
    return 1.0 / std::max(chroma::distanceSquared(a, b), kSamePlace);
}

} // namespace

ColorCalibration::ColorCalibration(const tuning::CalibrationSet& calibration)
{
    loadLights(calibration.cmc);
    loadLocus(calibration);
}

void ColorCalibration::loadLights(const tuning::Characterisation& cmc)
{
    for (const tuning::LightSource& source : cmc.lightSources) {
        const Matrix3 statistics = fromQ16(source.statisticsMatrixQ16);
        // Stored before lights_ is sorted, so this list keeps the calibration order.
        corrections_.push_back(fromQ16(source.correctionMatrixQ16));
        lights_.push_back({{static_cast<float>(source.redRatioQ8) / 256, static_cast<float>(source.blueRatioQ8) / 256},
                           cctFromXy(source.light.x(), source.light.y()),
                           {statistics, invertMatrix3(statistics), corrections_.back()}});
    }
    std::stable_sort(lights_.begin(), lights_.end(), [](const Light& a, const Light& b) { return a.cct < b.cct; });
}

void ColorCalibration::loadLocus(const tuning::CalibrationSet& calibration)
{
    const auto& tuned = calibration.records.whiteBalance;
    // Interpolation needs two cross-sections, so a shorter tuned table gives way to the
    // characterisation. With neither, locus_ stays empty and cctOf returns 0.
    if (tuned && !tuned->locusTables.empty() && tuned->locusTables.front().points.size() >= 2) {
        for (const tuning::LocusPoint& point : tuned->locusTables.front().points)
            locus_.push_back({lineThrough(point.middle.first, point.middle.second), point.cct});
    } else if (calibration.cmc.chromaticity) {
        for (const auto& section : calibration.cmc.chromaticity->locus)
            locus_.push_back(
                {lineThrough(section.start, section.end), cctFromXy(section.light.x(), section.light.y())});
    }
    // Nothing sorts the locus: the source tables must run from high to low temperature for this to
    // give the rising order that cctOf relies on.
    std::reverse(locus_.begin(), locus_.end());
}

LightMatrices ColorCalibration::matricesForCct(std::uint32_t cct) const
{
    if (lights_.empty())
        return {};
    if (cct <= lights_.front().cct)
        return lights_.front().matrices;
    if (cct >= lights_.back().cct)
        return lights_.back().matrices;

    // The two checks above leave cct strictly inside the range, so a light above exists and is not
    // the first. Even with duplicate temperatures the one below is at most cct, which keeps the
    // divisor above zero.
    const auto above =
        std::find_if(lights_.begin(), lights_.end(), [cct](const Light& light) { return cct < light.cct; });
    const auto below = above - 1;
    // The share belongs to the cooler light: 3500 between 3000 and 5000 gives it 1500 / 2000, or
    // 0.75.
    const float share = static_cast<float>(above->cct - cct) / static_cast<float>(above->cct - below->cct);
    return {blend(above->matrices.statistics, below->matrices.statistics, share),
            blend(above->matrices.inverse, below->matrices.inverse, share),
            blend(above->matrices.correction, below->matrices.correction, share)};
}

Matrix3 ColorCalibration::correctionForWhitePoint(float redOverGreen, float blueOverGreen,
                                                  std::span<float> weights) const
{
    const chroma::Point white{redOverGreen, blueOverGreen};
    double total = 0;
    for (const Light& light : lights_)
        total += nearness(light.white, white);
    if (!(total > 0)) // no lights, or a white point that is not finite
        return kIdentityMatrix;

    // Normalised over all lights, so that the weights always sum to 1. Two lights on the very white point share it,
    // each at 0.5; weighing each as 1 would double the matrix.
    Matrix3 correction{};
    for (std::size_t i = 0; i < lights_.size(); ++i) {
        const auto weight = static_cast<float>(nearness(lights_[i].white, white) / total);
        addScaled(correction, lights_[i].matrices.correction, weight);
        if (i < weights.size())
            weights[i] = weight;
    }
    return correction;
}

std::uint32_t ColorCalibration::cctOf(float redOverGreen, float blueOverGreen) const
{
    if (locus_.empty())
        return 0;
    const chroma::Point white{redOverGreen, blueOverGreen};
    // The distance is signed and negative on the right of a line, so this finds the first
    // cross-section that is hotter than the white point.
    const auto above = std::find_if(locus_.begin(), locus_.end(),
                                    [&](const CrossSection& section) { return section.line.distance(white) < 0; });
    if (above == locus_.end())
        return locus_.back().cct;
    if (above == locus_.begin())
        return above->cct;

    const auto below = above - 1;
    const float pastBelow = below->line.distance(white);
    const float beforeAbove = -above->line.distance(white);
    // Each temperature is weighted by the distance to the opposite line, so the nearer line counts
    // more. At 0.01 past 3000 and 0.03 before 4000 the result is (40 + 90) / 0.04, or 3250.
    const float weightedSum = static_cast<float>(above->cct) * pastBelow + static_cast<float>(below->cct) * beforeAbove;
    return saturate<std::uint32_t>(weightedSum / (pastBelow + beforeAbove) + 0.5F);
}

} // namespace qv::aiq
