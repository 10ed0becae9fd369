/*
 * Adapts the white-point locus and the flash colours of the tuning to one module.
 * DeviationCurve::measure() compares the module's response under each NVM light with the golden
 * white of the same light and keeps the ratios sorted by colour temperature. correctLocus() and
 * correctFlash() then scale their points by the curve and note values in the makernote. The points
 * are changed in place, so a second call on the same data would apply the deviation again.
 */
#include "tuning/white_balance_correction.h"

#include "common/maths.h"
#include "common/numeric.h"

#include <algorithm>
#include <cmath>

namespace qv::tuning {
namespace {

constexpr std::uint16_t kLevelWithNvmCorrection = 3;
// One step of a light's coordinate code is 0.22 / 255, about 0.0009, so this tolerates a
// difference of some five steps.
constexpr float kSameLightDistance = 0.005f; // in CIE xy
// The flash has no temperature of its own here, so all its points are scaled at this one.
constexpr std::int32_t kFlashKelvin = 5500;

constexpr qv_mkn_dnid kNoteCorrectedLocus = 123;
constexpr qv_mkn_dnid kNoteGoldenLocus = 124;
constexpr qv_mkn_dnid kNoteFlashRatios = 125;

// The defaults of 1 mean no deviation, which deviation() uses as its fallback.
struct Ratios {
    float red = 1;
    float blue = 1;
};

/// Positions in the order GRBG.
enum Colour : std::size_t { kGreenRed, kRed, kBlue, kGreenBlue };

std::size_t positionOf(std::size_t colour, BayerOrder order)
{
    // An unknown order is treated as GRBG, where position and colour are the same number.
    return isKnown(order) ? bayerReorder(colour, BayerOrder::Grbg, order) : colour;
}

/// The module's R/G and B/G under one of its lights. Nothing when a channel is not above black.
std::optional<Ratios> moduleWhite(const Characterisation& cmc, const qv_nvm_content& nvm, std::size_t light)
{
    std::array<float, 4> signal{};
    for (std::size_t colour = 0; colour < signal.size(); ++colour) {
        // The shift drops the fraction of the Q8 level: 4112 becomes 16. The first set of black
        // levels serves for every light.
        const int black = cmc.blackLevels.front().levelsQ8[positionOf(colour, cmc.sensor->order)] >> 8;
        // The subtraction is done in signed integers, so a value below black turns negative and is
        // caught next instead of wrapping.
        signal[colour] = static_cast<float>(nvm.sensitivities[positionOf(colour, *cmc.nvmOrder)][light] - black);
        if (signal[colour] <= 0)
            return std::nullopt;
    }
    const float greens = signal[kGreenRed] + signal[kGreenBlue];
    // Each ratio is taken to the mean of both greens: red 200 with greens 410 and 390 gives 400 /
    // 800 = 0.5.
    return Ratios{2 * signal[kRed] / greens, 2 * signal[kBlue] / greens};
}

float chromaticityOf(std::uint8_t code)
{
    // Maps the codes 0 to 255 onto 0.27 to 0.49.
    return static_cast<float>(code) / 255 * 0.22f + 0.27f;
}

/// Module over golden. A pair that no real module would give counts as no deviation.
Ratios deviation(Ratios module, ColourRatios golden)
{
    const auto plausible = [](float ratio) { return ratio >= 0.7f && ratio <= 1.5f; };
    const Ratios ratios{module.red / golden.red(), module.blue / golden.blue()};
    // One implausible ratio discards both: 1.1 for red with 1.6 for blue becomes 1 and 1.
    return plausible(ratios.red) && plausible(ratios.blue) ? ratios : Ratios{};
}

/// Removes the nearest golden light from `unmatched` and returns its white point, if it is the same light.
std::optional<ColourRatios> takeGoldenWhite(std::vector<ChromaticityResponse::GoldenLight>& unmatched, float x, float y)
{
    const auto distance = [&](const ChromaticityResponse::GoldenLight& golden) {
        return std::hypot(golden.light.x() - x, golden.light.y() - y);
    };
    const auto nearest = std::ranges::min_element(unmatched, {}, distance);
    // The test for end() must come first, since an empty list has no nearest light to measure.
    if (nearest == unmatched.end() || distance(*nearest) >= kSameLightDistance)
        return std::nullopt;
    // Copied out before erase() invalidates the iterator. Removing the light keeps a second module
    // light from matching it too.
    const ColourRatios white = nearest->white;
    unmatched.erase(nearest);
    return white;
}

/// The module's deviation from the golden one, over colour temperature.
class DeviationCurve {
public:
    static std::optional<DeviationCurve> measure(const Characterisation& cmc, const qv_nvm_content& nvm)
    {
        DeviationCurve curve;
        // A copy, because matching uses up its entries while the tuning must keep them.
        std::vector<ChromaticityResponse::GoldenLight> unmatched = cmc.chromaticity->goldenLights;
        for (std::size_t light = 0; light < nvm.light_count; ++light) {
            const std::optional<Ratios> white = moduleWhite(cmc, nvm, light);
            // A light without usable signal gives up the whole curve, whereas one without a golden
            // partner is merely left out.
            if (!white)
                return std::nullopt;
            const float x = chromaticityOf(nvm.light_x[light]);
            const float y = chromaticityOf(nvm.light_y[light]);
            if (const std::optional<ColourRatios> golden = takeGoldenWhite(unmatched, x, y))
                curve.insert(saturate<std::int32_t>(cctFromXy(x, y)), deviation(*white, *golden));
        }
        // Lookups need at least one entry, so a curve that exists is never empty.
        if (curve.kelvins_.empty())
            return std::nullopt;
        return curve;
    }

    /// The two measurements that a temperature lies between.
    std::array<Ratios, 2> around(std::int32_t kelvin) const
    {
        const TablePosition at = locateInTable(kelvins_, kelvin);
        return {deviations_[at.lower], deviations_[at.upper]};
    }

    void scale(ColourRatios& point, std::int32_t kelvin) const
    {
        const TablePosition at = locateInTable(kelvins_, kelvin);
        const auto scaled = [&](std::uint16_t value, float Ratios::*axis) {
            // Blends the two neighbouring measurements by their weights.
            const float factor =
                deviations_[at.lower].*axis * at.lowerWeight + deviations_[at.upper].*axis * at.upperWeight;
            // The limits are tighter than those of deviation(): a ratio of 1.45 counts as
            // plausible but is applied as 1.35. In Q10, 1.1 becomes 1126 and takes a value of 512
            // to 563. The product fits 32 bits, as the factor is at most 1382.
            const auto factorQ10 = static_cast<std::uint32_t>(std::clamp(factor, 0.8f, 1.35f) * 1024);
            return saturate<std::uint16_t>((value * factorQ10) >> 10);
        };
        point = {scaled(point.redQ10, &Ratios::red), scaled(point.blueQ10, &Ratios::blue)};
    }

private:
    void insert(std::int32_t kelvin, Ratios ratios)
    {
        // Both vectors share their indices and stay sorted by temperature: 4000 goes to index 1
        // between 2800 and 6500. kelvins_ must be changed last, because inserting into it
        // invalidates `place`.
        const auto place = std::ranges::lower_bound(kelvins_, kelvin);
        deviations_.insert(deviations_.begin() + (place - kelvins_.begin()), ratios);
        kelvins_.insert(place, kelvin);
    }

    std::vector<std::int32_t> kelvins_;
    std::vector<Ratios> deviations_;
};

void correctLocus(std::vector<WhiteBalanceRecord::LocusTable>& tables, const DeviationCurve& curve,
                  const Makernote& makernote)
{
    if (tables.empty())
        return;
    // Noted before scaling and again after it, so the makernote holds both states. Only the first
    // table is recorded, although all are corrected.
    makernote.add(QV_MKN_FMT_U16, kNoteGoldenLocus, tables.front().points);
    for (WhiteBalanceRecord::LocusTable& table : tables) {
        for (LocusPoint& point : table.points) {
            for (LocusBand* band : {&point.middle, &point.outer, &point.inner}) {
                // Every point is scaled at its own temperature, so the correction varies along the
                // locus.
                curve.scale(band->first, point.cct);
                curve.scale(band->second, point.cct);
            }
        }
    }
    makernote.add(QV_MKN_FMT_U16, kNoteCorrectedLocus, tables.front().points);
}

void correctFlash(FlashChromaticity& flash, const DeviationCurve& curve, const Makernote& makernote)
{
    // Records the two measured deviations around the flash temperature, not the blended and
    // limited factor that is applied.
    makernote.add(QV_MKN_FMT_F32, kNoteFlashRatios, curve.around(kFlashKelvin));
    curve.scale(flash.white, kFlashKelvin);
    for (ColourRatios& point : flash.gamut)
        curve.scale(point, kFlashKelvin);
}

} // namespace

void correctWhiteBalance(Characterisation& cmc, WhiteBalanceRecord& record, const qv_nvm_content& nvm,
                         const Makernote& makernote)
{
    // measure() dereferences all of these unchecked and takes the first black level.
    const bool hasInputs = cmc.chromaticity && cmc.nvmOrder && cmc.sensor && !cmc.blackLevels.empty();
    if (record.level != kLevelWithNvmCorrection || !hasInputs)
        return;
    const std::optional<DeviationCurve> curve = DeviationCurve::measure(cmc, nvm);
    // Without a curve nothing has been touched yet, neither tables nor makernote.
    if (!curve)
        return;
    correctLocus(record.locusTables, *curve, makernote);
    if (cmc.flash)
        correctFlash(*cmc.flash, *curve, makernote);
}

} // namespace qv::tuning
