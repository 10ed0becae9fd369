// Where a registration step compares the frames. All points lie at least two pixels inside their level.
#pragma once

#include "ipf/registration/motion_model.h"

#include <vector>

namespace qv::hdr {

constexpr int kMostListedPoints = 1200;

/// A regular grid, row by row, around the part of the anchor that the frame still covers. Its spacing puts
/// `targetCount` points into that part, or somewhat more.
std::vector<Pixel> gridPoints(const MotionModel& model, LevelSize size, int targetCount);

/// About `targetCount` points whose value lies in `band`, spread evenly: the image is cut into square cells, and each
/// pass tries one more place in every cell.
std::vector<Pixel> selectPoints(const LevelImage& image, int targetCount, LevelRange band);

} // namespace qv::hdr
