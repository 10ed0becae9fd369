// The three events by which the driver says that it has something for the controller.
#pragma once

#include "plugin/driver/channel.h"
#include "plugin/platform/handles.h"

namespace qv::plugin {

class DriverEvents {
public:
    explicit DriverEvents(DriverChannel driver) : driver_(driver) {}
    ~DriverEvents() { disable(); }
    DriverEvents(const DriverEvents&) = delete;
    DriverEvents& operator=(const DriverEvents&) = delete;

    HRESULT CreateEvents();
    /// After a failure none is enabled.
    HRESULT EnableEvents();
    void disable();

    HANDLE notification() const { return events_[0].handle.get(); }
    HANDLE request() const { return events_[1].handle.get(); }
    HANDLE statistics() const { return events_[2].handle.get(); }

private:
    struct Event {
        DriverItem item;
        UniqueHandle handle;
        KSEVENTDATA data{};
        bool enabled = false;
    };

    DriverChannel driver_;
    std::array<Event, 3> events_{{{event::kNotification}, {event::kRequest}, {event::kStatistics}}};
};

} // namespace qv::plugin
