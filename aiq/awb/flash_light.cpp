/*
 * Finds the white point of a flash frame by mixing the flash's white with the ambient one. The
 * flash's white is the frame's own estimate, held inside the calibrated gamut, or the calibrated
 * white when there is no estimate. The share of the flash comes from comparing the green of this
 * frame with that of its primary frame, both related to their exposure. The inputs and results of
 * the mix go to the makernote.
 */
#include "aiq/awb/flash_light.h"

#include "aiq/awb/grid_sample.h"
#include "aiq/awb/notes.h"

namespace qv::aiq::awb {
namespace {

constexpr std::size_t kMinGamutPoints = 4;

struct GreenSum {
    int level = 0;
    int cells = 0;
};

GreenSum greenSumOf(const ColorGrid& grid, const Margins& margins)
{
    GreenSum sum;
    forEachCell(grid, margins, [&](const ColorCell& cell) {
        sum.level += greenOf(cell);
        ++sum.cells;
    });
    return sum;
}

} // namespace

bool isLitByFlash(const FrameStatistics& frame)
{
    const qv_aiq_flash_setting* flash = frame.flash();
    return flash && (flash->state == QV_AIQ_FLASH_PRE || flash->state == QV_AIQ_FLASH_MAIN);
}

FlashLight::FlashLight(const Tuning& tuning, const tuning::Characterisation& cmc, tuning::Makernote makernote)
    : tuning_(tuning), makernote_(makernote)
{
    // With too few gamut points the calibrated white is ignored too, and white_ stays at unity.
    if (cmc.flash && cmc.flash->gamut.size() >= kMinGamutPoints) {
        white_ = pointOf(cmc.flash->white);
        gamut_ = hullOf(cmc.flash->gamut);
    }
}

std::optional<Point> FlashLight::calibratedWhite() const
{
    // Unity doubles as the mark for a missing calibration, so a calibrated white at that very
    // place is reported as none.
    return chroma::samePlace(white_, kUnity) ? std::nullopt : std::optional(white_);
}

Point FlashLight::whiteOf(const FrameStatistics& frame, const std::optional<Point>& estimate,
                          const Point& ambient) const
{
    Point flash = white_;
    if (estimate) {
        flash = gamut_.clamp(*estimate).point;
        notePoint(makernote_, note::kFlashEstimate, *estimate);
        notePoint(makernote_, note::kFlashEstimateClamped, flash);
    }
    const float share = shareOf(frame);
    notePoint(makernote_, note::kAmbientWhite, ambient);
    notePoint(makernote_, note::kFlashWhite, flash);
    makernote_.add(QV_MKN_FMT_F32, note::kFlashShare, share);
    return mix(flash, share, ambient);
}

/// 1 when there is no frame of ambient light to compare with.
float FlashLight::shareOf(const FrameStatistics& frame) const
{
    const FrameStatistics& before = frame.primary();
    if (!frame.colorGrid() || !before.colorGrid())
        return 1;
    const GreenSum lit = greenSumOf(*frame.colorGrid(), tuning_.margins);
    const GreenSum unlit = greenSumOf(*before.colorGrid(), tuning_.margins);

    // A still may come with another grid than the preview before it.
    const float cellRatio = static_cast<float>(lit.cells) / static_cast<float>(std::max(unlit.cells, 1));
    const auto flashGreen = static_cast<float>(lit.level);
    const float ambientGreen = static_cast<float>(unlit.level) * cellRatio;
    const auto flashExposure = static_cast<float>(frame.totalExposure());
    const auto ambientExposure = static_cast<float>(before.totalExposure());
    makernote_.add(QV_MKN_FMT_F32, note::kFlashLevels,
                   std::array{ambientExposure, flashGreen, flashExposure, ambientGreen});

    // Green per exposure, lit against unlit: the same green at half the exposure gives 2. The
    // products are floats, as sums times exposures could exceed an integer.
    const float brightening = flashGreen * ambientExposure / std::max(ambientGreen * flashExposure, 1.0F);
    // Tested first, so that the ramp is only used below its upper end.
    return brightening >= tuning_.flashDominantRatio
               ? 1
               : rampUp(brightening, tuning_.flashIgnoredRatio, tuning_.flashDominantRatio);
}

} // namespace qv::aiq::awb
