/*
 * Creates the events that the driver signals, and switches them on and off at the driver.
 * CreateEvents has to succeed first, because EnableEvents passes on the handles that it stores.
 */
#include "plugin/controller/driver_events.h"

#include "plugin/platform/hresult.h"

#include <utility>

namespace qv::plugin {

HRESULT DriverEvents::CreateEvents()
{
    for (Event& event : events_) {
        event.handle.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!event.handle)
            return lastErrorResult();
        event.data.NotificationType = KSEVENTF_EVENT_HANDLE;
        event.data.EventHandle.Event = event.handle.get();
    }
    return S_OK;
}

HRESULT DriverEvents::EnableEvents()
{
    for (Event& event : events_) {
        const HRESULT result = driver_.enableEvent(event.item, event.data);
        if (FAILED(result)) {
            // The events before the failed one are already on; their flags let disable find them.
            disable();
            return result;
        }
        event.enabled = true;
    }
    return S_OK;
}

void DriverEvents::disable()
{
    for (Event& event : events_) {
        // Clearing the flag makes a repeated call do nothing.
        if (std::exchange(event.enabled, false))
            driver_.disableEvent(event.data);
    }
}

} // namespace qv::plugin
