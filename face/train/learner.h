// Learns a sum of look-up tables that tells two kinds of sample apart. A sample has one code for each candidate
// feature. The tables are fitted together by logistic regression, which makes more of a fixed number of features than
// boosting them one by one; features are chosen greedily by what they would add to such a fit.
#pragma once

#include "face/train/work.h"

#include <algorithm>
#include <span>
#include <vector>

namespace qv::face::train {

/// Samples, each a row of codes.
class Samples {
public:
    explicit Samples(int candidates = 1) : candidates_(candidates) {}

    int candidates() const { return candidates_; }
    int size() const { return static_cast<int>(codes_.size() / candidates_); }
    const std::uint16_t* operator[](int index) const { return &codes_[static_cast<std::size_t>(index) * candidates_]; }

    void reserve(int count) { codes_.reserve(static_cast<std::size_t>(count) * candidates_); }

    /// The row of a new sample.
    std::uint16_t* add();
    void append(const Samples& others);
    void keepIf(const std::function<bool(const std::uint16_t*)>& wanted);

private:
    int candidates_;
    std::vector<std::uint16_t> codes_;
};

struct Problem {
    const Samples& positives;
    const Samples& negatives;
    int codeCount;
};

struct FitSettings {
    int steps;
    float decay;                ///< the weight of the tables' squared entries against the mean loss
    float positiveShare = 0.5f; ///< of the steps
    /// Pulls the entries back within their limits; called often.
    std::function<void(std::span<float>)> constrain;
};

/// The bias and the entries sum to the log odds against a positive: they are costs.
struct Tables {
    int codeCount = 0;
    std::vector<int> features;
    std::vector<float> entries;
    float bias = 0;

    std::span<const float> table(int index) const { return std::span(entries).subspan(index * codeCount, codeCount); }
    float cost(const std::uint16_t* sample) const;
};

/// Improves `tables` by stochastic gradient descent; features that are new to them start from zero.
void fit(Tables& tables, const Problem& problem, const FitSettings& settings, Random& random);

/// Roughly fitted tables of `count` different features, of which `given` are the first.
Tables selectFeatures(const Problem& problem, const std::vector<int>& given, int count, Random& random);

/// The value that a share of `values` does not exceed.
template <typename T>
T quantile(std::vector<T> values, double share)
{
    const auto nth = values.begin() + static_cast<std::ptrdiff_t>(share * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), nth, values.end());
    return *nth;
}

} // namespace qv::face::train
