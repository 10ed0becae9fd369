/*
 * Keeps the driver's two queues and the last known value of its controls. Posting stores an item
 * and signals its event, if the plug-in has enabled one; the plug-in then reads until the queue
 * reports that it is empty. A request also updates the stored control, and complete either
 * overwrites that value or hands it back. Applications' reads and writes of standard controls go
 * straight to the stored values.
 */
#include "sim/windows/driver/queues.h"

#include <algorithm>

namespace sim {
namespace {

constexpr std::size_t kEventDataBytes = 16;
constexpr std::size_t kStandardControlBytes = 40;

HANDLE eventOf(const Exchange& call)
{
    // The type word comes first, with the handle behind it at offset 4.
    require(call.data.size() == kEventDataBytes && call.word(0) == KSEVENTF_EVENT_HANDLE, "event data of another kind");
    return valueAt<HANDLE>(call.data, 4);
}

} // namespace

Queues::Queues()
{
    using namespace request;
    constexpr std::uint32_t kPowerLineFrequency = 13;
    // These are starting values and not requests, so nothing is queued. The two exposures agree
    // roughly: 300'000 units of 100 ns are 30 ms, and 2 to the power of -5 seconds is 31.25 ms.
    controls_ = {extended(kExposure, kAuto, 300'000),
                 extended(kIso, kAuto),
                 extended(kWhiteBalance, kAuto),
                 extended(kFocus, kFocusContinuously),
                 cameraControl(KSPROPERTY_CAMERACONTROL_EXPOSURE, -5, kAuto),
                 cameraControl(KSPROPERTY_CAMERACONTROL_FOCUS, 0, kAuto),
                 procAmp(KSPROPERTY_VIDEOPROCAMP_SATURATION, 100),
                 procAmp(kPowerLineFrequency, 0, kAuto)};
}

void Queues::post(const Record& request)
{
    // The control changes before the plug-in hears of it, so a read in between gives the new
    // value.
    control(request.set(), request.id()) = request;
    requests_.push_back(request);
    signal(kRequest);
}

void Queues::post(const Notification& notification)
{
    notifications_.push_back(notification);
    signal(kNotification);
}

void Queues::signal(Event event)
{
    // The item stays queued all the same and can be read later.
    if (!events_[event])
        return;
    unseen_[event] = true;
    require(SetEvent(events_[event]), "an event was closed while it was enabled");
}

Record& Queues::control(const GUID& set, std::uint32_t id)
{
    const auto known = std::ranges::find_if(controls_, [&](const Record& record) { return record.is(set, id); });
    // An unknown control is added with zero data, so even a mere read leaves an entry behind.
    return known != controls_.end() ? *known : controls_.emplace_back(Record(set, id, {}));
}

HRESULT Queues::enableEvent(Exchange& call)
{
    // The id lies behind the set in the head; at throws when it names no event.
    HANDLE& event = events_.at(valueAt(call.head, 16));
    require(!event, "an event was enabled twice");
    event = eventOf(call);
    return S_OK;
}

HRESULT Queues::disableEvent(Exchange& call)
{
    // An event is found by its handle, since no id is consulted here.
    const auto event = std::ranges::find(events_, eventOf(call));
    if (event == events_.end())
        return kNotFound;
    *event = nullptr;
    unseen_[event - events_.begin()] = false;
    return S_OK;
}

template <typename Item>
HRESULT Queues::next(std::deque<Item>& queue, Event event, Exchange& call)
{
    if (queue.empty()) {
        // The signal counts as seen once a read finds nothing left: after two posts, that is the
        // third read.
        unseen_[event] = false;
        return HRESULT_FROM_WIN32(ERROR_NO_MORE_ITEMS);
    }
    const Item item = queue.front();
    // Checked before the item is removed from the queue.
    require(call.data.size() == item.bytes.size(), "a queue was read into a buffer of another size");
    queue.pop_front();
    return call.answer(item.bytes);
}

HRESULT Queues::nextNotification(Exchange& call)
{
    return next(notifications_, kNotification, call);
}

HRESULT Queues::nextRequest(Exchange& call)
{
    return next(requests_, kRequest, call);
}

HRESULT Queues::complete(Exchange& call)
{
    require(call.data.size() == sizeof(Record), "a record of another size was handed back");
    const auto record = valueAt<Record>(call.data, 0);
    returned.push_back(record);
    if (record.is(set::kVideoControl, KSPROPERTY_VIDEOCONTROL_MODE))
        ++triggersCompleted_;

    // A record that sets replaces the stored one whole. One that gets is answered with its own
    // 24-byte head and the 184 stored data bytes, 208 in all.
    Record& stored = control(record.set(), record.id());
    if (record.access() != Record::kGet) {
        stored = record;
        return S_OK;
    }
    const ByteSpan head = ByteSpan(record.bytes).first(Record::kDataOffset);
    return call.answer(ByteWriter().append(head).append(ByteSpan(stored.bytes).subspan(Record::kDataOffset)));
}

HRESULT Queues::getControl(Exchange& call)
{
    const Record& stored = control(valueAt<GUID>(call.head, 0), valueAt(call.head, 16));
    const ByteSpan head = call.head.first(Record::kDataOffset);
    // Value and flags land at 24 and 28, behind the caller's own head, and zeros fill up to 40.
    return call.answer(ByteWriter().append(head).u32s({stored.word(0), stored.word(1)}).at(kStandardControlBytes));
}

HRESULT Queues::setControl(Exchange& call)
{
    // Words 6 and 7 are bytes 24 to 31, where a standard control has value and flags. Unlike post,
    // this queues no request.
    const Record record(valueAt<GUID>(call.head, 0), valueAt(call.head, 16), {call.word(6), call.word(7)});
    control(record.set(), record.id()) = record;
    return S_OK;
}

} // namespace sim
