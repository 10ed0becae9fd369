// The sensors that the plug-in knows by their identifiers.
#pragma once

#include "plugin/platform/win32.h"

namespace qv::plugin {

struct KnownSensor {
    GUID identifier;
    const char* tuningFile;     ///< loaded when there is no file named after sensor and module
    const char* hdrResolutions; ///< the name of a registry value, or null

    bool isDefault = false;
    bool isTestPattern = false; ///< has no exposure to control
    bool hasNvmSlots = false;
    bool alwaysHasFlash = false; ///< even when its driver cannot say so
};

/// Any other sensor is tuned like the default one, and has no further traits.
const KnownSensor& lookUpSensor(const GUID& identifier);

} // namespace qv::plugin
