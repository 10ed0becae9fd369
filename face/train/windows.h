// The cascade's samples: the census codes of windows on faces, and of windows on anything else that fool it so far.
#pragma once

#include "face/src/cascade.h"
#include "face/train/data_set.h"
#include "face/train/learner.h"

namespace qv::face::train {

/// A candidate is a place off the window's border, counted row by row.
constexpr int kInnerSide = kWindowSide - 2;
constexpr int kCandidates = kInnerSide * kInnerSide;

constexpr int candidateAt(int row, int column)
{
    return (row - 1) * kInnerSide + column - 1;
}

/// A varied face, as far out of place, size and upright as the search may meet it.
sim::Picture faceWindow(const DataSet& data, Random& random);

Samples faceSamples(const DataSet& data, int count, Random& random);

struct FalseAlarms {
    Samples samples{kCandidates};
    double windows = 0; ///< scanned
    double passed = 0;  ///< of which the samples are a part

    double rate() const { return passed / windows; }
};

/// Scans turned and rescaled backgrounds, and the surroundings and parts of faces, until `wanted` windows have passed
/// the stages that have thresholds or `maxWindows` are spent.
FalseAlarms mineFalseAlarms(const DataSet& data, const Cascade& cascade, std::span<const int> thresholds, int wanted,
                            double maxWindows, Random& random);

} // namespace qv::face::train
