/*
 * Builds the calibration set in two stages: the blob is decoded into characterisation and tuning
 * records, and then the NVM corrects the shading and white balance found there. The corrections
 * need the decoded values, so the stages cannot change places.
 */
#include "tuning/calibration_set.h"

#include "tuning/shading_correction.h"
#include "tuning/white_balance_correction.h"

namespace qv::tuning {
namespace {

constexpr qv_mkn_dnid kNoteShadingMethod = 144;

// The size check also keeps an empty list empty, where resize(1) would add a blank grid.
void dropUnusedGrids(std::optional<Shading>& shading)
{
    if (shading && shading->mode == ShadingMode::SingleTable && shading->grids.size() > 1)
        shading->grids.resize(1);
}

ShadingMethod wantedShadingMethod(const TuningRecords& records)
{
    return records.shading && records.shading->resamplesNvmBicubically ? ShadingMethod::Bicubic
                                                                       : ShadingMethod::PolynomialFit;
}

} // namespace

CalibrationSet buildCalibrationSet(Bytes aiqb, const qv_nvm_content* nvm, const qv_cmc_sections* sections,
                                   const Makernote& makernote)
{
    CalibrationSet set;
    if (!aiqb.empty()) {
        set.cmc = decodeCharacterisation(sections);
        set.records = parseTuningRecords(aiqb);
        set.focus = calibrateFocus(nvm, set.cmc, set.records);
        dropUnusedGrids(set.cmc.shading);
    }

    ShadingMethod applied = ShadingMethod::None;
    if (nvm) {
        applied = correctShading(set.cmc, *nvm, wantedShadingMethod(set.records));
        if (set.records.whiteBalance)
            correctWhiteBalance(set.cmc, *set.records.whiteBalance, *nvm, makernote);
    }
    // Noted on every build; without an NVM the value is None.
    makernote.add(QV_MKN_FMT_S16, kNoteShadingMethod, applied);
    return set;
}

} // namespace qv::tuning
