// Video stabilisation and digital zoom. Both reach the ISP as a morph table, once for each frame of a video stream.
#pragma once

#include "plugin/controller/host/shared_state.h"

#include <vector>

namespace qv::plugin {

/// Everything here is under the 3A lock.
class Stabiliser {
public:
    explicit Stabiliser(SharedState& shared) : shared_(shared) {}

    /// Switching it on takes effect with the next configuration.
    void OnStabilizationRequest(bool on) { enabled_ = on; }
    void SetZoom(std::int32_t step);

    /// Call whenever the stream's geometry or the library is new.
    void configure();

    void RunDvs();
    /// For the first frame of a stream, before there are statistics.
    void sendInitialTable();

private:
    using MorphTable = std::unique_ptr<qv_dvs2_gdc_table, HandleCloser<qv_dvs2_free_morph_table>>;
    using Planes = std::unique_ptr<qv_dvs2_stat_planes, HandleCloser<qv_dvs2_free_statistics>>;

    qv_dvs2_context* dvs() const { return shared_.engines->dvs(); }
    bool isReady() const { return table_ && shared_.stream.mode() == StreamMode::Video; }

    bool ConfigureDvs();
    bool AllocateDvsBuffers(const qv_dvs2_grid_desc& grid);
    bool SetupDvsCoefficients(const qv_dvs2_grid_desc& grid);
    bool ReadDvsStatistics();
    void sendMorphTable();

    SharedState& shared_;
    bool enabled_ = false;
    MorphTable table_; ///< null while not configured
    Planes planes_;    ///< null when configured for zoom alone
    std::vector<std::uint8_t> readBuffer_;
};

} // namespace qv::plugin
