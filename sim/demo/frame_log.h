// What 3A did, frame by frame, as a table and as a plot.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sim::demo {

struct FrameRecord {
    double level = 0; ///< the mean green of the statistics, linear, from 0 to 255
    double exposureUs = 0;
    double gain = 1;
    double kelvin = 0; ///< as white balance estimates it
    double lens = 0;
    int faces = 0; ///< in the last report
};

struct FrameLog {
    std::vector<FrameRecord> frames;
    double trueKelvin = 0;
    double sharpLens = 0; ///< the position that focuses on the subject

    /// In words, the frame from which a quantity stays within a share of its last value.
    std::string steadiness(const std::function<double(const FrameRecord&)>& quantity, double share) const;
    std::optional<int> firstFrameWithFace() const;

    std::string csv() const;
    std::string svg() const;
};

} // namespace sim::demo
