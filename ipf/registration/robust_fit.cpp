/*
 * Fits a linear system by reweighting it pass after pass. fitRobustly drives one WeightedSystem
 * through solve, measure and reweigh: the solution gives residuals, and their spread sets the
 * weights for the next solution. The order of these calls matters, since each reads what the one
 * before left in the shared work vectors. The caller's system is only read.
 */
#include "ipf/registration/robust_fit.h"

#include "ipf/registration/work_vector.h"
#include "kpl/image.h"
#include "kpl/small_matrix.h"
#include "kpl/vector.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv::hdr {
namespace {

constexpr int kFloat = sizeof(float);

constexpr double kNegligible = 1e-9;
constexpr double kSettledChange = 0.001; ///< of the parameters' length

/// A system with a weight on each equation, at first 1.
class WeightedSystem {
public:
    // Keeps a reference, so the system must outlive this object.
    explicit WeightedSystem(const LinearSystem& system) : system_(system)
    {
        kplVecFillFloats(1, rootWeights_.get(), height_);
    }

    // Multiplying an equation by the root of its weight makes its squared residual count with the
    // full weight: a root of 0.5 leaves a quarter of the square. Each call scales the system
    // afresh, so weights do not pile up over the passes.
    std::optional<Parameters> solve()
    {
        // The weighted system is kept a column after another: the factorisation works down one column at a time.
        for (int column = 0; column < width_; ++column) {
            // Steps are in bytes. The source jumps a whole row from one equation to the next,
            // while the target is packed, so column c starts at rows_[c * height_].
            kplImageProduct(&system_.rows[column], rowBytes_, rootWeights_.get(), kFloat, &rows_[column * height_],
                            kFloat, 1, height_);
        }
        kplVecProduct(system_.rightSides.data(), rootWeights_.get(), rightSides_.get(), height_);

        Parameters solution{};
        // A nonzero status from either call means no solution, and a failed factorisation is not
        // solved.
        if (kplSmallMatHouseholderQR(rows_.get(), kFloat, columnBytes_, scratch_.get(), factors_.get(), kFloat,
                                     columnBytes_, width_, height_) ||
            kplSmallMatQRSolve(factors_.get(), kFloat, columnBytes_, scratch_.get(), rightSides_.get(), kFloat,
                               solution.data(), kFloat, width_, height_))
            return std::nullopt;
        return solution;
    }

    /// Finds the residuals of `parameters`, and returns their weighted mean square.
    float measure(Parameters parameters)
    {
        // Adding the right sides to the product with the negated parameters gives right side minus
        // prediction. The parameters came by value, so the caller's keep their sign.
        kplVecScaleInPlace(-1, parameters.data(), width_);
        kplSmallMatTimesVec(system_.rows.data(), rowBytes_, kFloat, width_, height_, parameters.data(), kFloat, width_,
                            residuals_.get(), kFloat);
        kplVecAccumulate(system_.rightSides.data(), residuals_.get(), height_);

        // The weighted squares go to scratch_, because reweigh needs the residuals unweighted.
        // Dividing by the sum of the weights cancels any factor common to them, so a change of
        // sigma alone does not alter the error.
        kplVecProduct(residuals_.get(), rootWeights_.get(), scratch_.get(), height_);
        kplVecSquareInPlace(scratch_.get(), height_);
        const float weightedSquares = total(scratch_);
        kplVecSquare(rootWeights_.get(), scratch_.get(), height_);
        return weightedSquares / total(scratch_);
    }

    /// Weighs the equations by the residuals last measured. False when those have no spread.
    bool reweigh(WeightFunction weigh, float cutoff)
    {
        const auto count = static_cast<std::size_t>(height_);
        // The weight function works in place and robustSpread overwrites its input, so the copy
        // must come before the spread is taken.
        kplVecCopyFloats(residuals_.get(), rootWeights_.get(), height_);
        const float sigma = robustSpread({residuals_.get(), count});
        // Catches a NaN spread as well as 0. rootWeights_ then holds plain residuals, so solve
        // must not follow.
        if (!(sigma > 0))
            return false;
        weigh({rootWeights_.get(), count}, sigma, cutoff);
        kplVecSquareRootInPlace(rootWeights_.get(), height_);
        return true;
    }

private:
    float total(const WorkVector& values) const
    {
        float sum = 0;
        kplVecTotalFloats(values.get(), height_, &sum, kKplHintAccurate);
        return sum;
    }

    const LinearSystem& system_;
    // Members are initialised in the order of declaration: the sizes need system_, and the work
    // vectors need the sizes.
    int width_ = system_.width;
    int height_ = system_.height();
    int rowBytes_ = width_ * kFloat;
    int columnBytes_ = height_ * kFloat;
    WorkVector rootWeights_ = makeWorkVector(height_);
    WorkVector rows_ = makeWorkVector(width_ * height_);
    WorkVector rightSides_ = makeWorkVector(height_);
    WorkVector factors_ = makeWorkVector(width_ * height_);
    WorkVector residuals_ = makeWorkVector(height_);
    WorkVector scratch_ = makeWorkVector(height_);
};

double relativeChange(const Parameters& from, const Parameters& to, int count)
{
    float distance = 0;
    float length = 0;
    kplVecEuclidDistance(from.data(), to.data(), count, &distance);
    kplVecEuclidLength(to.data(), count, &length);
    // The small addend keeps the quotient defined when the new parameters are all 0.
    return distance / (length + kNegligible);
}

} // namespace

// For 1, 2, 3, 4, 100 the median is 3 and the distances are 2, 1, 0, 1, 97. Their median is 1, so
// the result is 1.4826, however large the last value is.
float robustSpread(std::span<float> values)
{
    constexpr float kSigmaPerMedianDistance = 1.4826F;
    const auto count = static_cast<int>(values.size());
    // The value that a sort with NaNs last would put at the middle, found without ordering the rest: the fit asks
    // for it twice in every pass, and a full sort of every residual was a good part of a registration's time.
    const auto median = [&] {
        const auto numbersEnd =
            std::partition(values.begin(), values.end(), [](float value) { return !std::isnan(value); });
        // For an even count this is the upper of the two middle values. If NaNs reach this place,
        // the median is NaN.
        const auto middle = values.begin() + count / 2;
        if (middle < numbersEnd)
            std::nth_element(values.begin(), middle, numbersEnd);
        return *middle;
    };
    kplVecSubConstInPlace(median(), values.data(), count);
    kplVecAbsInPlace(values.data(), count);
    return median() * kSigmaPerMedianDistance;
}

std::optional<Parameters> fitRobustly(const LinearSystem& system, WeightFunction weigh, int mostPasses, float cutoff)
{
    constexpr Parameters kFirstGuess = {1, 1, 1, 1, 1, 1, 1, 1};

    WeightedSystem weighted(system);
    std::optional<Parameters> best;
    float bestError = std::numeric_limits<float>::max() / 2;
    for (int pass = 0; pass < mostPasses; ++pass) {
        if (pass > 0 && !weighted.reweigh(weigh, cutoff))
            break;
        const std::optional<Parameters> solution = weighted.solve();
        if (!solution)
            break;
        const float error = weighted.measure(*solution);
        // A NaN error fails this test too, and the solution of the pass before is kept.
        if (!(error <= bestError))
            break;

        // Must be worked out before best and bestError are replaced. An equal error is accepted
        // but ends the loop. The first pass has no predecessor, so its solution is compared with
        // all ones.
        const bool worthAnotherPass =
            error < bestError && error > kNegligible &&
            relativeChange(best.value_or(kFirstGuess), *solution, system.width) > kSettledChange;
        best = solution;
        bestError = error;
        if (!worthAnotherPass)
            break;
    }
    return best;
}

} // namespace qv::hdr
