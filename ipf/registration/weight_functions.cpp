/*
 * Turns residuals into weights in place; the robust fit takes the square roots afterwards. The
 * functions divide by the square of sigma, which must therefore not be 0, and differ in how the
 * weight falls as a residual grows. selectWeightFunction picks one by name.
 */
#include "ipf/registration/weight_functions.h"

#include "ipf/registration/work_vector.h"
#include "kpl/image.h"

#include <cmath>
#include <utility>

namespace qv::hdr {
namespace {

// Each keeps 95% of the efficiency of least squares on Gaussian residuals.
constexpr float kHuberCutoff = 1.345F;
constexpr float kTukeyCutoff = 4.685F;
constexpr float kCauchyCutoff = 2.385F;

// A cutoff of 0 selects the function's own constant. Cutoffs count in sigmas: with sigma 2,
// Huber's own limit is 2.69.
float outlierLimit(float sigma, float cutoff, float ownCutoff)
{
    return sigma * (cutoff != 0 ? cutoff : ownCutoff);
}

/// The residuals as an image of one row.
struct Row {
    float* values;
    // In bytes, unlike width.
    int step;
    int width;

    explicit Row(std::span<float> residuals)
        : values(residuals.data()), step(static_cast<int>(residuals.size_bytes())),
          width(static_cast<int>(residuals.size()))
    {
    }
};

// Equal weights leave the solution of the fit as it was.
void weighLinear(std::span<float> residuals, float sigma, float /*cutoff*/)
{
    const Row row(residuals);
    kplImageFillFloats(1 / (sigma * sigma), row.values, row.step, row.width, 1);
}

void weighHuber(std::span<float> residuals, float sigma, float cutoff)
{
    const float limit = outlierLimit(sigma, cutoff, kHuberCutoff);
    const float variance = sigma * sigma;
    // Both branches agree at the limit. With sigma 1 and the own cutoff, a residual of 2.69 gets
    // weight 0.5.
    for (float& value : residuals)
        value = std::fabs(value) <= limit ? 1 / variance : limit / (variance * std::fabs(value));
}

void weighTukey(std::span<float> residuals, float sigma, float cutoff)
{
    const float perLimit = 1 / outlierLimit(sigma, cutoff, kTukeyCutoff);
    const float variance = sigma * sigma;
    for (float& value : residuals) {
        const float share = value * perLimit;
        // Negative only inside the limit. At half the limit it is -0.75, which gives 0.5625 /
        // variance; from the limit on, and for NaN, the weight is 0.
        const float room = share * share - 1;
        value = room < 0 ? room * room / variance : 0;
    }
}

// Computes 1 / (1 + (residual / limit)²) / sigma², so a residual at the limit weighs half as much
// as one of 0.
void weighCauchy(std::span<float> residuals, float sigma, float cutoff)
{
    const auto [values, step, width] = Row(residuals);
    const WorkVector divisors = makeWorkVector(width);
    kplImageDivConstInPlace(outlierLimit(sigma, cutoff, kCauchyCutoff), values, step, width, 1);
    kplImageSquare(values, step, divisors.get(), step, width, 1);
    kplImageAddConstInPlace(1, divisors.get(), step, width, 1);
    // The squares are already in divisors, so values can be reused for the dividend.
    kplImageFillFloats(1, values, step, width, 1);
    kplImageDivideInPlace(divisors.get(), step, values, step, width, 1);
    kplImageScaleInPlace(1 / (sigma * sigma), values, step, width, 1);
}

/// A residual of exactly 0 gets NaN.
void weighL1(std::span<float> residuals, float sigma, float /*cutoff*/)
{
    const auto [values, step, width] = Row(residuals);
    const WorkVector weights = makeWorkVector(width);
    const float scale = 1 / (2 * sigma * sigma);
    // Negative residuals become -scale and positive ones scale, so dividing by the residual gives
    // scale / |residual|. With sigma 1, a residual of -2 gives -0.5 / -2 = 0.25.
    kplImageReplaceOutsideBand(values, step, weights.get(), step, width, 1, 0, -scale, 0, scale);
    kplImageDivideInPlace(values, step, weights.get(), step, width, 1);
    kplImageCopyDwords(weights.get(), step, values, step, width, 1);
}

} // namespace

WeightFunction selectWeightFunction(std::string_view name)
{
    constexpr std::pair<std::string_view, WeightFunction> kFunctions[] = {
        {"linear", weighLinear}, {"huber", weighHuber}, {"tukey", weighTukey}, {"cauchy", weighCauchy}, {"L1", weighL1},
    };
    for (const auto& [known, function] : kFunctions) {
        if (name == known)
            return function;
    }
    // An unknown name gets the plain fit, so callers never receive null.
    return weighLinear;
}

} // namespace qv::hdr
