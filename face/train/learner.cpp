/*
 * Fits look-up tables by stochastic gradient descent on the logistic loss and picks the features
 * that get one. selectFeatures alternates between fit, which improves the tables it has, and
 * gainsOfCandidates, which ranks the other features by the errors still left. Entries lie feature
 * by feature in the order of Tables::features, so features may only be appended between fits.
 * Draws point straight into the Samples of the Problem, which must not change meanwhile.
 */
#include "face/train/learner.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace qv::face::train {
namespace {

/// The chance of a negative, given the cost.
float logistic(float cost)
{
    return 1 / (1 + std::exp(-std::clamp(cost, -30.0f, 30.0f)));
}

struct Draw {
    const std::uint16_t* sample;
    float target; ///< 1 for a negative
};

Draw draw(const Problem& problem, float positiveShare, Random& random)
{
    // The kind is drawn first, so the share holds whatever the sizes of the two sets are; neither
    // may be empty.
    const bool positive = random.chance(positiveShare);
    const Samples& samples = positive ? problem.positives : problem.negatives;
    return {samples[random.integer(0, samples.size() - 1)], positive ? 0.0f : 1.0f};
}

void prefetch(const std::uint16_t* sample, int candidates)
{
    constexpr int kCodesPerCacheLine = 32;
    for (int candidate = 0; candidate < candidates; candidate += kCodesPerCacheLine)
        __builtin_prefetch(sample + candidate);
}

void descend(Tables& tables, const Draw& example, float rate, Random& random)
{
    // A sample that is nearly right is skipped by lot and makes up for it when it is not, which saves most updates.
    constexpr float kSmallError = 0.04f;
    float error = logistic(tables.cost(example.sample)) - example.target;
    if (std::abs(error) < kSmallError) {
        // An error of 0.01 gets a step one time in four, with 0.04 in its place, which is the same
        // on average.
        if (!random.chance(std::abs(error) / kSmallError))
            return;
        error = std::copysign(kSmallError, error);
    }
    const float step = rate * error;
    float* table = tables.entries.data();
    for (const int feature : tables.features) {
        table[example.sample[feature]] -= step;
        table += tables.codeCount;
    }
    tables.bias -= step;
}

/// For each candidate, how much a Newton step on a table of its own would lower the loss.
std::vector<float> gainsOfCandidates(const Tables& tables, const Problem& problem, int sampleCount, Random& random)
{
    struct Slope {
        float gradient = 0;
        float curvature = 0;
    };
    std::vector<Draw> examples(sampleCount);
    std::generate(examples.begin(), examples.end(), [&] { return draw(problem, 0.5f, random); });
    std::vector<Slope> slopes;
    for (const Draw& example : examples) {
        const float chance = logistic(tables.cost(example.sample));
        slopes.push_back({chance - example.target, chance * (1 - chance)});
    }

    constexpr int kBatch = 32;
    // Holds down codes that few examples have: a gradient of 2 over a curvature of 0.5 counts as 4
    // / 10.5, about 0.4, instead of 8.
    constexpr float kDamping = 10;
    const int candidates = problem.positives.candidates();
    std::vector<float> gains(candidates);
    // Each batch writes only the gains of its own candidates, so the threads need no lock.
    parallelFor((candidates + kBatch - 1) / kBatch, [&](int batch) {
        const int first = batch * kBatch;
        const int count = std::min(kBatch, candidates - first);
        std::vector<Slope> sums(static_cast<std::size_t>(count) * problem.codeCount);
        for (int i = 0; i < sampleCount; ++i) {
            // One code more than the batch, for a slice that straddles two cache lines.
            prefetch(examples[std::min(i + 8, sampleCount - 1)].sample + first, kBatch + 1);
            for (int candidate = 0; candidate < count; ++candidate) {
                Slope& sum = sums[candidate * problem.codeCount + examples[i].sample[first + candidate]];
                sum.gradient += slopes[i].gradient;
                sum.curvature += slopes[i].curvature;
            }
        }
        for (int i = 0; i < std::ssize(sums); ++i)
            gains[first + i / problem.codeCount] +=
                sums[i].gradient * sums[i].gradient / (sums[i].curvature + kDamping);
    });
    return gains;
}

} // namespace

std::uint16_t* Samples::add()
{
    // The returned pointer holds only until the next add or append, which may move the codes.
    codes_.resize(codes_.size() + candidates_);
    return &codes_[codes_.size() - candidates_];
}

void Samples::append(const Samples& others)
{
    codes_.insert(codes_.end(), others.codes_.begin(), others.codes_.end());
}

void Samples::keepIf(const std::function<bool(const std::uint16_t*)>& wanted)
{
    // The rows that stay close up in their order. Until one has been dropped, end equals row and
    // nothing needs copying.
    auto end = codes_.begin();
    for (auto row = codes_.begin(); row != codes_.end(); row += candidates_)
        if (wanted(&*row))
            end = end == row ? row + candidates_ : std::copy_n(row, candidates_, end);
    codes_.erase(end, codes_.end());
}

float Tables::cost(const std::uint16_t* sample) const
{
    // Four sums, so that each addition need not wait for the one before.
    float sums[4] = {bias};
    const int count = static_cast<int>(features.size());
    const auto entry = [&](int index) { return entries[index * codeCount + sample[features[index]]]; };
    int index = 0;
    for (; index + 4 <= count; index += 4)
        for (int part = 0; part < 4; ++part)
            sums[part] += entry(index + part);
    for (; index < count; ++index)
        sums[0] += entry(index);
    return sums[0] + sums[1] + sums[2] + sums[3];
}

void fit(Tables& tables, const Problem& problem, const FitSettings& settings, Random& random)
{
    constexpr int kBlock = 4096;
    constexpr int kLookAhead = 4;
    tables.codeCount = problem.codeCount;
    tables.entries.resize(tables.features.size() * problem.codeCount);
    // A step changes all tables of a sample at once, so more tables need smaller steps. With 80
    // the rate is 0.015, and the sample's cost moves by 81 * 0.015, or 1.2, times the error.
    const float firstRate = 1.5f / static_cast<float>(tables.features.size() + 20);

    // The extra draws only let the prefetch look past the end of the block.
    std::vector<Draw> block(kBlock + kLookAhead);
    for (int done = 0; done < settings.steps; done += kBlock) {
        const float rate = firstRate * (1 - static_cast<float>(done) / static_cast<float>(settings.steps));
        std::generate(block.begin(), block.end(), [&] { return draw(problem, settings.positiveShare, random); });
        for (int i = 0; i < kBlock; ++i) {
            prefetch(block[i + kLookAhead].sample, problem.positives.candidates());
            descend(tables, block[i], rate, random);
        }
        // Applies the decay of 4096 steps at once, as touching every entry after each step would
        // cost far more. The bias is spared.
        const float shrink = std::exp(-rate * settings.decay * kBlock);
        for (float& entry : tables.entries)
            entry *= shrink;
        if (settings.constrain)
            settings.constrain(tables.entries);
    }
}

Tables selectFeatures(const Problem& problem, const std::vector<int>& given, int count, Random& random)
{
    const int sampleCount = std::min(300'000, problem.positives.size() + problem.negatives.size());
    Tables tables{.features = given};
    for (;;) {
        // Goes on from the tables so far; with no features yet it fits the bias alone. As it comes
        // before the test of the count, the features added last are fitted too.
        fit(tables, problem, {.steps = 2 * sampleCount, .decay = 1e-4f}, random);
        const int have = static_cast<int>(tables.features.size());
        if (have == count)
            return tables;

        std::vector<float> gains = gainsOfCandidates(tables, problem, sampleCount, random);
        // Computed gains are never negative, so -1 keeps a feature from being chosen twice.
        for (const int feature : tables.features)
            gains[feature] = -1;
        // The more features there are, the less one more changes, and the more can be taken at once.
        for (int added = 0; added < std::clamp(have * have / 600, 1, count - have); ++added) {
            // With 60 features, 3600 / 600 = 6 are taken from the same gains; with up to 34, just
            // one.
            const auto best = std::max_element(gains.begin(), gains.end());
            tables.features.push_back(static_cast<int>(best - gains.begin()));
            *best = -1;
        }
    }
}

} // namespace qv::face::train
