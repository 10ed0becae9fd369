// Finds the light from the shading itself, since lights of one colour temperature can shade differently.
//
// The right light's grid leaves the least colour in a plain surface. A frame without texture is judged as a whole,
// among all lights of roughly its temperature. Any other is judged by its plainest regions, among the lights that the
// temperature chose and those easily mistaken for them.
#pragma once

#include "aiq/pa/shading_trial.h"
#include "aiq/statistics/frame_statistics.h"
#include "common/temporal_filter.h"

namespace qv::aiq::pa {

class LightEstimator {
public:
    static constexpr int kRegionRows = 4;
    static constexpr int kRegionColumns = 6;
    static constexpr std::size_t kRegionCount = std::size_t{kRegionRows} * kRegionColumns;

    /// `shading` must outlive it; `order` is a known one.
    LightEstimator(const tuning::Shading& shading, tuning::BayerOrder order, GridSize maxGrid);

    /// Improves `weights`, which come from the temperature; leaves them when the frame tells nothing. `frame` has
    /// histograms, and was corrected by `applied`.
    void refine(Weights& weights, const FrameStatistics& frame, std::uint32_t cct, const GridCrop& crop,
                const ShadingTables& applied);

private:
    struct Light {
        std::uint32_t cct = 0;
        std::optional<std::size_t> lookalike;
    };

    int measurePlainness(const FrameStatistics& frame);
    int chooseCandidates(const Weights& weights);
    void scoreLights(GridSize size, int plainness);
    bool estimateFromRegions(std::uint64_t timeUs);
    bool voteByRegions();
    bool favourBestFrameScores(Weights& weights) const;

    std::vector<Light> lights_;
    ShadingTrial trial_;

    // One entry for each light. A score is the colour left: lower is better.
    Weights candidates_;
    Weights byFrame_;
    Weights byRegions_;
    std::vector<float> frameScores_; ///< 0: none
    std::array<std::vector<float>, kRegionCount> regionScores_;

    TemporalFilter<std::int32_t> plainnessFilter_;
    std::vector<TemporalFilter<std::int32_t>> weightFilters_;
};

} // namespace qv::aiq::pa
