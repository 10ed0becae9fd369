// Measures a face finder on 640 x 480 scenes that are put together from held-out photographs.
#pragma once

#include "face/src/point_finder.h"
#include "face/src/still_search.h"
#include "face/train/data_set.h"

namespace qv::face::train {

struct SeenFace {
    Box box;
    Point leftEye;
    Point rightEye;
};

/// Called from several threads at once.
using Finder = std::function<std::vector<SeenFace>(const sim::Picture&)>;

enum class SceneKind {
    Empty,  ///< four backgrounds side by side
    Plain,  ///< with a portrait as it is, 40 to 300 pixels wide
    Varied, ///< with a portrait varied as in training, and rolled by up to 20 degrees
};

struct Accuracy {
    double found = 0;      ///< share of the faces
    double falseFaces = 0; ///< for each scene
    double eyesPlaced = 0; ///< share of the found faces with both eyes within a tenth of their distance
};

Accuracy measure(const Finder& finder, const DataSet& data, SceneKind kind, int scenes);

/// Prints a line with the accuracy on all three kinds of scene.
void report(const char* name, const Finder& finder, const DataSet& data);

/// Searches as a new session does, but with these models.
Finder finderOf(const Cascade& cascade, const PointModel& points);

} // namespace qv::face::train
