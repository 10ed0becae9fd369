// The driver's three events and two queues, and the values of the camera's standard controls.
#pragma once

#include "sim/windows/driver/call.h"

#include <deque>

namespace sim {

class Queues {
public:
    enum Event { kNotification, kStatistics, kRequest, kEventCount };

    Queues();

    void post(const Record& request);
    void post(const Notification& notification);
    /// Signals merge, and one for an event that is not enabled is lost.
    void signal(Event event);

    /// Null for an event that is not enabled.
    const std::array<HANDLE, kEventCount>& events() const { return events_; }
    /// Whether the plug-in has found both queues empty since it was last told to look.
    bool drained() const { return !unseen_[kNotification] && !unseen_[kRequest]; }
    int triggersCompleted() const { return triggersCompleted_; }

    /// The value of a control: what was last requested, or pushed by the plug-in.
    Record& control(const GUID& set, std::uint32_t id);

    /// Every record that the plug-in has handed back, in order. None of them is queued again.
    std::vector<Record> returned;

    HRESULT enableEvent(Exchange& call);
    HRESULT disableEvent(Exchange& call);
    HRESULT nextNotification(Exchange& call);
    HRESULT nextRequest(Exchange& call);
    HRESULT complete(Exchange& call);
    HRESULT getControl(Exchange& call);
    HRESULT setControl(Exchange& call);

private:
    template <typename Item>
    HRESULT next(std::deque<Item>& queue, Event event, Exchange& call);

    std::array<HANDLE, kEventCount> events_{};
    std::array<bool, kEventCount> unseen_{};
    std::deque<Notification> notifications_;
    std::deque<Record> requests_;
    std::deque<Record> controls_;
    int triggersCompleted_ = 0;
};

} // namespace sim
