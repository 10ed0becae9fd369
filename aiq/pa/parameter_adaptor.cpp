/*
 * Computes a frame's colour matrix, brightness factor, black levels and shading tables in one
 * pass, and notes the colour values and shading weights in the makernote. The output lives in the
 * object and is handed out by reference, so the next run writes over it. Whatever an early return
 * skips keeps its value from an earlier run.
 */
#include "aiq/pa/parameter_adaptor.h"

#include "aiq/pa/brightness_factor.h"

namespace qv::aiq {
namespace {

constexpr qv_mkn_dnid kNoteShadingWeights = 51;
constexpr qv_mkn_dnid kNoteLightWeights = 114;
constexpr qv_mkn_dnid kNoteMatrix = 117;
constexpr qv_mkn_dnid kNoteCalibratedMatrices = 122;
constexpr qv_mkn_dnid kNoteBrightnessFactor = 141;

/// In a nearly black frame the matrix would only amplify colour noise.
void fadeInTheDark(Matrix3& matrix, int meanLevel)
{
    constexpr float kNoCorrectionLevel = 5;
    constexpr float kFullCorrectionLevel = 20;
    // At a share of 0.25, a diagonal entry of 1.8 becomes 0.25 * 1.8 + 0.75 = 1.2.
    const float share = rampUp(static_cast<float>(meanLevel), kNoCorrectionLevel, kFullCorrectionLevel);
    for (std::size_t i = 0; i < matrix.size(); ++i)
        matrix[i] = share * matrix[i] + (1 - share) * kIdentityMatrix[i];
}

} // namespace

ParameterAdaptor::ParameterAdaptor(const tuning::CalibrationSet& calibration, const StatisticsHandler& statistics,
                                   tuning::Makernote makernote)
    : calibration_(calibration), colors_(statistics.colors()), makernote_(makernote),
      shading_(calibration, statistics.maxGrid()), lightWeights_(colors_.lightCount())
{
}

qv_aiq_pa_output& ParameterAdaptor::run(const FrameStatistics* frame, const qv_aiq_pa_settings& settings)
{
    const qv_aiq_awb_output* white = settings.awb_output;
    if (!white)
        return output_;
    // The output points at the data of matrix_, so this reaches the caller even when the
    // histograms are missing, but then without the fade.
    matrix_ = colors_.correctionForWhitePoint(white->r_per_g, white->b_per_g, lightWeights_);
    if (!frame || !frame->histograms())
        return output_;

    const int meanLevel = frame->histograms()->processed.meanLevel;
    fadeInTheDark(matrix_, meanLevel);
    output_.mean_level = static_cast<float>(meanLevel) / Histogram::kBins;
    output_.brightness_factor = pa::brightnessFactor(calibration_, frame->filteredBrightness(), settings.exposure);
    // Has to follow the fade and the brightness factor, as it notes both results.
    noteColors();

    // Without an exposure the black levels of the last run stay in force.
    if (settings.exposure)
        blackLevels_ = pa::blackLevelsFor(calibration_.cmc.blackLevels, *settings.exposure);

    output_.shading = shading_.run(*frame, {white->cct, settings.frame_kind, settings.crop, frame->timeUs()});
    if (output_.shading)
        makernote_.add(QV_MKN_FMT_U16, kNoteShadingWeights, shading_.weights());
    return output_;
}

void ParameterAdaptor::noteColors() const
{
    makernote_.add(QV_MKN_FMT_F32, kNoteMatrix, matrix_);
    makernote_.add(QV_MKN_FMT_F32, kNoteLightWeights, lightWeights_);
    makernote_.add(QV_MKN_FMT_F32, kNoteCalibratedMatrices, colors_.correctionsInCalibrationOrder());
    makernote_.add(QV_MKN_FMT_F32, kNoteBrightnessFactor, output_.brightness_factor);
}

} // namespace qv::aiq
