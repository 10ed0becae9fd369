/*
 * Receives each frame, stores it in one of two reusable frame objects, one for flash and one for
 * ambient light, and copies the main inputs to the makernote if there is one. A flash frame
 * therefore leaves the last ambient frame intact. It also chooses the colour correction that
 * belongs to a frame's input.
 */
#include "aiq/statistics/statistics_handler.h"

#include "common/status.h"

#include <algorithm>
#include <cmath>

namespace qv::aiq {
namespace {

constexpr qv_mkn_dnid kNoteGridSize = 129;
constexpr qv_mkn_dnid kNoteExposure = 130;
constexpr qv_mkn_dnid kNoteHistogramHead = 131;
// The channel number, 0 to 3, is added to this, so 132 to 135 are all taken.
constexpr qv_mkn_dnid kNoteFirstHistogram = 132;
constexpr qv_mkn_dnid kNoteWeights = 136;
constexpr qv_mkn_dnid kNoteWeightMapSize = 137;
constexpr qv_mkn_dnid kNoteGridCells = 146;

GridSize checked(GridSize size)
{
    // The sides are checked before cellCount converts them to unsigned, where a negative one would
    // become huge. With both at most 65535 the product is at most 4294836225, which fits even 32
    // bits. A size of zero passes.
    const bool sidesFit = std::min(size.width, size.height) >= 0 && std::max(size.width, size.height) <= UINT16_MAX;
    if (!sidesFit || size.cellCount() > StatisticsHandler::kMaxCells)
        throw Error(QV_ERR_ARGUMENT);
    return size;
}

// Without an AE result or a flash record the frame counts as ambient, as it does in any flash
// state but these two.
bool isFlashLit(const qv_aiq_ae_output* result)
{
    return result && result->flash &&
           (result->flash->state == QV_AIQ_FLASH_PRE || result->flash->state == QV_AIQ_FLASH_MAIN);
}

void noteHistograms(const tuning::Makernote& makernote, const qv_aiq_histogram_set& set)
{
    // The layout of a 32-bit build, with zeros for the addresses, which change from run to run and mean nothing to a
    // reader.
    struct Head {
        std::array<std::uint32_t, 5> scalars;
        std::array<std::uint32_t, 6> addresses;
        std::array<std::uint32_t, 6> totals;
    };
    // 5 + 6 + 6 words of 4 bytes make 68.
    QV_PIN_SIZE(Head, 68);

    const Head head{
        {set.reserved[0], set.reserved[1], set.width, set.height, set.bin_count}, {}, std::to_array(set.totals)};
    makernote.add(QV_MKN_FMT_U8, kNoteHistogramHead, head);
    // A channel without bins is left out, and the others keep their own numbers.
    for (qv_mkn_dnid channel = 0; channel < 4; ++channel)
        if (set.bins[channel])
            makernote.replace(QV_MKN_FMT_U32, kNoteFirstHistogram + channel,
                              std::span(set.bins[channel], set.bin_count));
}

/// Field by field: the padding after `nd_filter` holds whatever was in the caller's memory, and a makernote is shared.
void noteExposure(const tuning::Makernote& makernote, const qv_aiq_exposure& exposure)
{
    // Seven members of 4 bytes leave no padding; the filter flag is widened to 32 bits for that
    // reason.
    struct Note {
        std::int32_t timeUs;
        float analogGain;
        float digitalGain;
        float aperture;
        std::int32_t totalExposure;
        std::uint32_t ndFilter;
        std::int32_t iso;
    };
    QV_PIN_SIZE(Note, sizeof(qv_aiq_exposure));

    makernote.add(QV_MKN_FMT_U8, kNoteExposure,
                  Note{exposure.exposure_time_us, exposure.analog_gain, exposure.digital_gain, exposure.aperture,
                       exposure.total_exposure, exposure.nd_filter, exposure.iso});
}

// Expects a map that accepts() has passed, so the weights are not null and there is at least one
// cell.
void noteWeights(const tuning::Makernote& makernote, const qv_aiq_weight_map& map)
{
    makernote.replace(QV_MKN_FMT_U8, kNoteWeights, std::span(map.weights, std::size_t{map.width} * map.height));
    makernote.add(QV_MKN_FMT_U16, kNoteWeightMapSize, std::array{map.width, map.height});
}

} // namespace

StatisticsHandler::StatisticsHandler(const tuning::CalibrationSet& calibration, GridSize maxGrid,
                                     tuning::Makernote makernote)
    : calibration_(calibration), maxGrid_(checked(maxGrid)), makernote_(makernote), colors_(calibration),
      weights_(maxGrid.cellCount()), sceneChange_(maxGrid.cellCount()), ambientFrame_(*this, maxGrid),
      flashFrame_(*this, maxGrid)
{
}

// The result refers to the handler's own storage: the next frame of the same kind, flash or
// ambient, replaces its contents. Both kinds share one counter, which is raised first, so the
// first serial is 1 and 0 stays free for a frame object not yet filled.
const FrameStatistics& StatisticsHandler::set(const qv_aiq_frame_statistics& input)
{
    FrameStatistics& frame = isFlashLit(input.ae_output) ? flashFrame_ : ambientFrame_;
    frame.take(input, ++frameCount_);
    if (makernote_)
        writeMakernote(input, frame);
    return frame;
}

// Gives the identity correction when the caller supplies histograms or no white balance. Otherwise
// the matrix follows the colour temperature, even if the ratios turn out unusable and the gains
// stay at 1.
ColorCorrection StatisticsHandler::correctionFor(const qv_aiq_frame_statistics& input) const
{
    const qv_aiq_awb_output* white = input.awb_output;
    if (input.histograms || !white)
        return {};
    ColorCorrection correction;
    correction.matrix = colors_.matricesForCct(white->cct).statistics;
    // A NaN ratio fails these comparisons just as zero does. The gains are tested again below
    // because a positive ratio alone does not make them finite.
    if (white->r_per_g > 0 && white->b_per_g > 0) {
        const auto gains = wbGainsFromRatios(white->r_per_g, white->b_per_g);
        if (std::all_of(gains.begin(), gains.end(), [](float gain) { return std::isfinite(gain); }))
            correction.gains = gains;
    }
    return correction;
}

// Runs after the frame has been taken, since it reads the frame's copies. A frame that has a
// colour grid came with one, so the input's grid record can be read for the size.
void StatisticsHandler::writeMakernote(const qv_aiq_frame_statistics& input, const FrameStatistics& frame) const
{
    if (const ColorGrid* grid = frame.colorGrid()) {
        makernote_.replace(QV_MKN_FMT_U8, kNoteGridCells, grid->cells);
        makernote_.add(QV_MKN_FMT_U16, kNoteGridSize, std::array{input.color_grid->width, input.color_grid->height});
    }
    if (frame.exposure())
        noteExposure(makernote_, *frame.exposure());
    if (input.ae_output && input.ae_output->weight_map && weights_.accepts(*input.ae_output->weight_map))
        noteWeights(makernote_, *input.ae_output->weight_map);
    // The bin count sets how much is read from the caller's arrays, so a set above the maximum is
    // not noted at all.
    if (input.histograms && input.histograms->bin_count <= QV_AIQ_HISTOGRAM_MAX_BINS)
        noteHistograms(makernote_, *input.histograms);
}

} // namespace qv::aiq
