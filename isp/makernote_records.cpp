/*
 * Leaves a trace of an ISP calculation in a makernote, as records that pair a numeric name with an
 * element format. recordBlocks writes the computed blocks and, when there is lens shading, hands
 * it to a helper that also needs to know whether the frame is a still. recordInput writes what was
 * asked for: the adjustments and the sensor crop. Blocks that end in pointers or other fields of
 * no use to a reader are cut off at a field offset. No state is kept here between calls.
 */
#include "isp/makernote_records.h"

#include <algorithm>
#include <bit>
#include <string>

namespace qv::isp {
namespace {

// These numbers are what a reader of the makernote looks records up by, so an existing one must
// keep its value. The sequence has gaps, such as 0x20D and 0x20E.
enum RecordName : qv_mkn_dnid {
    kWbGains = 0x200,
    kYuvConversion = 0x201,
    kBlackLevel = 0x202,
    kConstantTriple = 0x203,
    kBytePairConstant = 0x204,
    kGainPair = 0x205,
    kGainQuint = 0x206,
    kGainTripleB = 0x207,
    kGainTripleA = 0x208,
    kGainSingle = 0x209,
    kConstantPair = 0x20A,
    kSharpening = 0x20B,
    kHueSectors = 0x20C,
    kShadingGeometry = 0x20F,
    kShadingTables = 0x210,
    kTuningTriple = 0x212,
    kSharpenOctet = 0x213,
    kDenoiseOctet = 0x214,
    kStrength = 0x215,
    kGammaCurve = 0x216,
    kTuningPair = 0x217,
    kYcbcrMatrix = 0x218,
    kColourCorrection = 0x219,
    kVersion = 0x21A,
    kToneCurveSource = 0x21B,
    kGammaSource = 0x21C,
    kGainQuad = 0x21D,
    kHueSectorShift = 0x21E,
    kAdjustments = 0x21F,
    kSensorCrop = 0x220,
};

/// The start of a block, up to one of its fields.
template <typename Block>
Bytes leading(const Block& block, std::size_t endOffset)
{
    // The end offset is exclusive: the field that it names is the first one left out.
    return bytesAt(&block, endOffset);
}

// Flattens the octet into one signed 32-bit record: the exponent, 4 strengths, 2 upper limits, 2
// lower limits and 4 thresholds, 13 values in all. The copies check no bounds, so a longer field
// in the octet needs a longer array here.
std::array<std::int32_t, 13> widened(const qv_isp_2_2_gain_octet& octet)
{
    std::array<std::int32_t, 13> values{octet.exponent};
    // The copy returns the place after its last element, where the next part goes on. The order of
    // the copies is therefore the layout of the record.
    auto next = std::copy(std::begin(octet.strengths), std::end(octet.strengths), values.begin() + 1);
    next = std::copy(std::begin(octet.upper_limits), std::end(octet.upper_limits), next);
    next = std::copy(std::begin(octet.lower_limits), std::end(octet.lower_limits), next);
    std::copy(std::begin(octet.thresholds), std::end(octet.thresholds), next);
    return values;
}

void recordShading(const tuning::Makernote& makernote, const qv_isp_2_2_lens_shading& shading, bool still)
{
    // The geometry is recorded even for disabled shading, which tells a reader that there was
    // none. It stops before the table pointers, which mean nothing outside this process.
    makernote.add(QV_MKN_FMT_U32, kShadingGeometry, leading(shading, offsetof(qv_isp_2_2_lens_shading, tables)));
    if (!shading.enabled)
        return;
    // The tables lie one after the other, and their size changes with the crop: replaced, as added records of a new
    // size would pile up behind the old ones.
    const std::span tables(shading.tables[0], std::size(shading.tables) * shading.grid_width * shading.grid_height);
    // A still keeps the full tables, under the same name but marked for the second section. A 27 x
    // 21 grid with four tables makes 4 * 567 = 2268 values.
    if (still)
        makernote.replace(QV_MKN_FMT_U16, qv_mkn_dnid{kShadingTables} | QV_MKN_SECOND_SECTION, tables);
    // Whatever the frame kind, the first section gets just the first two rows of the first table:
    // 54 values for a grid 27 points wide.
    makernote.replace(QV_MKN_FMT_U16, kShadingTables, tables.first(2 * shading.grid_width));
}

} // namespace

void recordVersion(const tuning::Makernote& makernote)
{
    // The text comes to "QV_ISP 2.2 v2.0_002.000". It is the one record here that goes through
    // scrambled().
    makernote.scrambled().add(QV_MKN_FMT_TEXT, kVersion, std::string("QV_ISP 2.2 ") + kLibraryVersion);
}

void recordCurveSource(const tuning::Makernote& makernote, CurveSource source)
{
    makernote.add(QV_MKN_FMT_U8, kGammaSource, source);
    // The tone curve's source is told apart for Gbce alone. Any other source is recorded as it is
    // for gamma, but as Default here.
    makernote.add(QV_MKN_FMT_U8, kToneCurveSource, source == CurveSource::Gbce ? source : CurveSource::Default);
}

void recordBlocks(const tuning::Makernote& makernote, const Blocks& blocks, qv_aiq_frame_kind frameKind)
{
    makernote.add(QV_MKN_FMT_S32, kYuvConversion, blocks.yuvConversion);
    makernote.add(QV_MKN_FMT_U32, kConstantTriple, blocks.constantTriple);
    makernote.add(QV_MKN_FMT_U16, kConstantPair, blocks.constantPair);
    makernote.add(QV_MKN_FMT_U32, kWbGains, blocks.wbGains);
    // The reserved tail of the block stays out of the record.
    makernote.add(QV_MKN_FMT_U32, kBlackLevel, leading(blocks.blackLevel, offsetof(qv_isp_2_2_black_level, reserved)));
    makernote.add(QV_MKN_FMT_U32, kGainPair, blocks.gainPair);
    makernote.add(QV_MKN_FMT_U32, kGainQuint, blocks.gainQuint);
    makernote.add(QV_MKN_FMT_U32, kGainTripleB, blocks.gainTripleB);
    makernote.add(QV_MKN_FMT_U32, kGainTripleA, blocks.gainTripleA);
    makernote.add(QV_MKN_FMT_S16, kHueSectors, blocks.hueSectors);
    makernote.add(QV_MKN_FMT_U8, kHueSectorShift, blocks.hueSectorShift);
    makernote.add(QV_MKN_FMT_U16, kGainSingle, blocks.gainSingle);
    // The kernel, and whatever follows it in the block, is not recorded.
    makernote.add(QV_MKN_FMT_U32, kSharpening, leading(blocks.sharpening, offsetof(qv_isp_2_2_sharpening, kernel)));
    makernote.add(QV_MKN_FMT_U16, kTuningTriple, blocks.tuningTriple);
    makernote.add(QV_MKN_FMT_S32, kSharpenOctet, widened(blocks.sharpenOctet));
    makernote.add(QV_MKN_FMT_U16, kDenoiseOctet, blocks.denoiseOctet);
    makernote.add(QV_MKN_FMT_U16, kStrength, blocks.strength);
    // Two separate fields share one record, low before high.
    makernote.add(QV_MKN_FMT_U16, kTuningPair, std::array{blocks.tuningPairLow, blocks.tuningPairHigh});
    makernote.add(QV_MKN_FMT_U8, kBytePairConstant, blocks.bytePairConstant);
    makernote.add(QV_MKN_FMT_S32, kColourCorrection, blocks.colourCorrection);
    makernote.add(QV_MKN_FMT_S32, kYcbcrMatrix, blocks.ycbcrMatrix);
    makernote.add(QV_MKN_FMT_U16, kGainQuad, blocks.gainQuad);
    // Just the first kShortCurveLength entries are recorded, even if the gamma table in use is
    // longer.
    makernote.add(QV_MKN_FMT_U16, kGammaCurve, std::span(blocks.gamma.entries, kShortCurveLength));
    if (blocks.hasLensShading)
        recordShading(makernote, blocks.lensShading, frameKind == QV_AIQ_FRAME_STILL);
}

void recordInput(const tuning::Makernote& makernote, const qv_isp_2_2_frame_input& input)
{
    // std::array deduces its element type and needs all elements to agree, so the wider values are
    // cut down to signed bytes like the first four.
    const auto lowByte = [](auto value) { return static_cast<std::int8_t>(value); };
    // A reader knows these nine bytes by position alone. The effects are a bit mask, recorded as
    // the number of its highest bit, counted from 1: 0 stays 0, and 0x10 becomes 5. A mask of
    // several effects keeps just the highest, so 0x14 becomes 5 too.
    makernote.add(QV_MKN_FMT_S8, kAdjustments,
                  std::array{input.brightness, input.contrast, input.hue, input.saturation,
                             lowByte(std::bit_width(input.effects)), lowByte(input.denoise_mode),
                             lowByte(input.denoise_level), lowByte(input.sharpen_mode), lowByte(input.sharpen_level)});
    // Without a crop there is no such record, rather than one full of zeros.
    if (const qv_aiq_sensor_crop* crop = input.crop)
        makernote.add(QV_MKN_FMT_U16, kSensorCrop,
                      std::array<std::uint16_t, 8>{crop->left, crop->top, crop->width, crop->height,
                                                   crop->horizontal_scale_numerator, crop->horizontal_scale_denominator,
                                                   crop->vertical_scale_numerator, crop->vertical_scale_denominator});
}

} // namespace qv::isp
