// The demo itself: it takes the registered DLL through preview, face tracking, stills and video.
#pragma once

#include "sim/camera/scene.h"
#include "sim/windows/driver/stabilisation.h"

#include <string>

namespace sim::demo {

struct TourSetup {
    double kelvin = 2856;
    Size preview{640, 480};
    Size still{1024, 768};
    std::string folder = "."; ///< for the files; it exists
};

/// Prints a line of progress.
void say(const char* what);

/// Writes the files and prints a summary. Throws when the DLL refuses something, or a file cannot be written.
void runTour(Scene scene, const TourSetup& setup);

} // namespace sim::demo
