/*
 * Lists the addresses of a Blocks object's members in the parameter table that the ISP interface
 * takes. Nothing is copied, so the table is valid only while that object lives and stays in place,
 * and later changes to the blocks show through it.
 */
#include "isp/blocks.h"

namespace qv::isp {

qv_isp_2_2_param_table Blocks::table() const
{
    // One gamma curve serves all three entries, so they cannot differ. The lens shading entry is
    // null when hasLensShading is false, whatever the block itself holds.
    return {.wb_gain_block = &wbGains,
            .yuv_conversion_block = &yuvConversion,
            .gain_triple_a = &gainTripleA,
            .tuning_triple = &tuningTriple,
            .gain_quad = &gainQuad,
            .gain_octet_block = &sharpenOctet,
            .gain_octet_u16 = &denoiseOctet,
            .hue_sector_shift = &hueSectorShift,
            .strength_block = &strength,
            .tuning_pair_high = &tuningPairHigh,
            .tuning_pair_low = &tuningPairLow,
            .byte_pair_constant = bytePairConstant.data(),
            .black_level_block = &blackLevel,
            .gain_pair_wb_block = &gainPair,
            .gain_quint_block = &gainQuint,
            .gain_triple_b = &gainTripleB,
            .constant_triple = constantTriple.data(),
            .constant_pair = constantPair.data(),
            .sharpening_block = &sharpening,
            .gain_single = &gainSingle,
            .ccm_block = &colourCorrection,
            .ycbcr_matrix_block = &ycbcrMatrix,
            .hue_sector_block = &hueSectors,
            .tone_curve_a = &toneCurve,
            .tone_curve_b = &gainCurve,
            .gamma_curve = {&gamma, &gamma, &gamma},
            .lens_shading_block = hasLensShading ? &lensShading : nullptr};
}

} // namespace qv::isp
