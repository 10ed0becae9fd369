// Work items, timers and the clock: all that the plug-in knows of time goes through here.
//
// An item invokes its result's callback once, and holds a reference on the result until then.
#pragma once

#include "plugin/platform/win32.h"

#include <chrono>

namespace qv::plugin {

HRESULT invokeWhenSignalled(HANDLE event, LONG priority, IMFAsyncResult* result, MFWORKITEM_KEY* key);
HRESULT invokeAfter(std::chrono::milliseconds delay, IMFAsyncResult* result, MFWORKITEM_KEY* key);
/// The item may fire all the same, if it was already on its way.
HRESULT cancelWorkItem(MFWORKITEM_KEY key);

/// Seconds on the axis of the driver's time stamps.
double GetSecondsNow();

} // namespace qv::plugin
