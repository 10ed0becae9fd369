#include "face/train/cascade_trainer.h"

#include "face/train/windows.h"

namespace qv::face::train {
namespace {

constexpr int kFaceSamples = 1'200'000;

struct StagePlan {
    int negatives;
    double windows; ///< scanned to find them
    int steps;
    float decay;
    float lowestEntry; ///< log odds; a table's minimum is paid for by every face, so it must not be an outlier
    double passRate;   ///< of all windows without a face, after this stage
};

// Faces that are unlike any in the data need room, so each stage rejects only as much as speed asks for.
constexpr StagePlan kPlans[kStageCount] = {
    {500'000, 2e8, 12'000'000, 1e-5f, -1.5f, 0.12},
    {700'000, 3e8, 14'000'000, 3e-5f, -1.0f, 0.015},
    {900'000, 5e8, 16'000'000, 4e-5f, -0.7f, 0.0012},
    {900'000, 1e9, 24'000'000, 3e-5f, -0.45f, 3e-5},
};

// The last stage goes on to learn from its own worst mistakes, and is then set to its final rate of false alarms.
constexpr int kHardNegatives = 400'000;
constexpr double kHardWindows = 1e10;
constexpr double kCalibrationWindows = 1e9;
constexpr double kFalseAlarmRate = 0.9e-6;

/// Faces make up less of what the last stage sees, which draws its attention to the rare false alarms.
constexpr float kLastStageFaceShare = 0.15f;

// The model's fixed beginning: the places of the first features, and the first costs of the first.
constexpr std::pair<int, int> kFirstPlaces[] = {{8, 15}, {9, 11}, {8, 6}, {12, 20}, {4, 8}, {12, 2}, {4, 14}, {12, 15}};
constexpr std::uint8_t kFirstCosts[] = {255, 234, 214, 193, 173, 255, 173, 255};

// How those costs are taken as log odds while the first stage is fitted.
constexpr float kFirstTableNeutralCost = 200;
constexpr float kFirstStageCostPerLogOdds = 60;

template <typename ValueOf>
auto valuesOf(const Samples& samples, ValueOf valueOf)
{
    constexpr int kPerJob = 10'000;
    std::vector<decltype(valueOf(samples[0]))> values(samples.size());
    parallelFor((samples.size() + kPerJob - 1) / kPerJob, [&](int job) {
        for (int index = job * kPerJob; index < std::min(samples.size(), (job + 1) * kPerJob); ++index)
            values[index] = valueOf(samples[index]);
    });
    return values;
}

class CascadeTrainer {
public:
    CascadeTrainer(const DataSet& data, std::uint64_t seed) : data_(data), random_(seed) {}

    std::unique_ptr<Cascade> run()
    {
        progress("Varying %d faces", kFaceSamples);
        faces_ = faceSamples(data_, kFaceSamples, random_);
        for (stage_ = 0; stage_ < kStageCount; ++stage_) {
            FalseAlarms found = mine(stage_, plan().negatives, plan().windows);
            negatives_ = std::move(found.samples);
            tables_ = selectFeatures(problem(), givenFeatures(), featureCount(), random_);
            fitStage();
            placeOnThreshold(negatives_, plan().passRate / found.rate());
            if (!isLastStage())
                faces_.keepIf([&](const std::uint16_t* face) { return costOf(face) <= threshold(); });
        }

        stage_ = kStageCount - 1;
        negatives_.append(mine(kStageCount, kHardNegatives, kHardWindows).samples);
        fitStage();
        negatives_ = Samples();
        const FalseAlarms fresh = mine(kStageCount - 1, plan().negatives, kCalibrationWindows);
        placeOnThreshold(fresh.samples, kFalseAlarmRate / fresh.rate());
        return std::move(cascade_);
    }

private:
    const StagePlan& plan() const { return kPlans[stage_]; }
    bool isLastStage() const { return stage_ + 1 == kStageCount; }
    int firstFeature() const { return kStageStarts[stage_]; }
    int featureCount() const { return kStageStarts[stage_ + 1] - firstFeature(); }
    int threshold() const { return kUprightThresholds[stage_]; }
    Problem problem() const { return {faces_, negatives_, kCensusCodes}; }

    std::vector<int> givenFeatures() const
    {
        std::vector<int> given;
        if (stage_ == 0)
            for (const auto& [row, column] : kFirstPlaces)
                given.push_back(candidateAt(row, column));
        return given;
    }

    FalseAlarms mine(int stages, int wanted, double windows)
    {
        // Before anything is trained, the first stage costs nothing and passes every window.
        const auto thresholds = std::span(kUprightThresholds).first(std::max(1, stages));
        FalseAlarms found = mineFalseAlarms(data_, *cascade_, thresholds, wanted, windows, random_);
        progress("%d stages pass %.2g of %.2g windows without a face; kept %d", stages, found.rate(), found.windows,
                 found.samples.size());
        return found;
    }

    void constrain(std::span<float> entries) const
    {
        const float lowest = plan().lowestEntry;
        for (float& entry : entries)
            entry = std::max(entry, lowest);
        if (stage_ > 0)
            return;
        const auto logOdds = [](float cost) { return (cost - kFirstTableNeutralCost) / kFirstStageCostPerLogOdds; };
        for (float& entry : entries.first(kCensusCodes))
            entry = std::min(entry, logOdds(255));
        std::transform(std::begin(kFirstCosts), std::end(kFirstCosts), entries.begin(), logOdds);
    }

    void fitStage()
    {
        const auto withinLimits = [this](std::span<float> entries) { constrain(entries); };
        fit(tables_, problem(), {plan().steps, plan().decay, isLastStage() ? kLastStageFaceShare : 0.5f, withinLimits},
            random_);
        progress("Stage %d is fitted to %d faces and %d others", stage_ + 1, faces_.size(), negatives_.size());
    }

    /// Scales the tables so that this share of `others` passes the stage.
    void placeOnThreshold(const Samples& others, double share)
    {
        // Only the samples near the threshold need to be followed through the search.
        const auto logOdds = [this](const std::uint16_t* sample) { return tables_.cost(sample); };
        const std::vector<float> odds = valuesOf(others, logOdds);
        const float nearEnough = quantile(odds, std::min(1.0, 3 * share));
        Samples nearest(kCandidates);
        for (int index = 0; index < others.size(); ++index)
            if (odds[index] <= nearEnough)
                std::copy_n(others[index], kCandidates, nearest.add());
        const double shareOfNearest = std::min(1.0, share * others.size() / nearest.size());

        const auto cost = [this](const std::uint16_t* sample) { return costOf(sample); };
        float low = 0;
        float high = 500;
        for (int halving = 0; halving < 16; ++halving) {
            const float scale = (low + high) / 2;
            quantise(scale);
            (quantile(valuesOf(nearest, cost), shareOfNearest) <= threshold() ? low : high) = scale;
        }
        quantise(low);

        const std::vector<int> costs = valuesOf(faces_, cost);
        const auto passed = std::count_if(costs.begin(), costs.end(), [&](int value) { return value <= threshold(); });
        progress("%d stages pass %.2f%% of the face windows, at a median cost of %d", stage_ + 1,
                 100.0 * static_cast<double>(passed) / kFaceSamples, quantile(costs, 0.5));
    }

    void quantise(float costPerLogOdds)
    {
        for (int index = 0; index < featureCount(); ++index) {
            const int feature = firstFeature() + index;
            cascade_->rows[feature] = static_cast<std::uint8_t>(1 + tables_.features[index] / kInnerSide);
            cascade_->columns[feature] = static_cast<std::uint8_t>(1 + tables_.features[index] % kInnerSide);
            const std::span<const float> table = tables_.table(index);
            const float offset =
                feature == 0 ? kFirstTableNeutralCost : -costPerLogOdds * *std::min_element(table.begin(), table.end());
            std::transform(table.begin(), table.end(), cascade_->costs[feature].begin(), [&](float entry) {
                return static_cast<std::uint8_t>(std::clamp(offset + costPerLogOdds * entry + 0.5f, 0.0f, 255.0f));
            });
        }
        std::copy(std::begin(kFirstCosts), std::end(kFirstCosts), cascade_->costs[0].begin());
    }

    int costOf(const std::uint16_t* sample) const
    {
        int cost = 0;
        for (int index = 0; index < featureCount(); ++index)
            cost += cascade_->costs[firstFeature() + index][sample[tables_.features[index]]];
        return cost;
    }

    const DataSet& data_;
    Random random_;
    std::unique_ptr<Cascade> cascade_ = std::make_unique<Cascade>();
    int stage_ = 0;
    Samples faces_;
    Samples negatives_;
    Tables tables_;
};

} // namespace

std::unique_ptr<Cascade> trainCascade(const DataSet& data, std::uint64_t seed)
{
    return CascadeTrainer(data, seed).run();
}

} // namespace qv::face::train
