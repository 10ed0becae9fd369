#include "plugin/driver/channel.h"

#include "plugin/platform/trace.h"

#include <algorithm>

namespace qv::plugin {
namespace {

KSIDENTIFIER identify(const DriverItem& item, ULONG flags)
{
    KSIDENTIFIER identifier{};
    identifier.Set = item.set;
    identifier.Id = item.id;
    identifier.Flags = flags;
    return identifier;
}

void* dataOf(DriverChannel::Buffer buffer)
{
    return buffer.empty() ? nullptr : buffer.data();
}

HRESULT traced(const char* verb, const DriverItem& item, HRESULT result)
{
    if (FAILED(result) && result != kDriverHasMoreData)
        traceFailure("driver: %s {%08lX} %u failed with 0x%08lX", verb, item.set.Data1, item.id, result);
    return result;
}

QV_PIN_SIZE(KSIDENTIFIER, 24);
QV_PIN_SIZE(KSP_NODE, 32);
QV_PIN_SIZE(KSPROPERTY_CAMERACONTROL_S, 40);
QV_PIN_SIZE_32(KSEVENTDATA, 16);

} // namespace

HRESULT DriverChannel::getAtLeast(const DriverItem& item, Buffer buffer, std::size_t neededBytes) const
{
    KSPROPERTY head = identify(item, KSPROPERTY_TYPE_GET);
    ULONG returned = 0;
    const HRESULT result = control_->KsProperty(&head, sizeof head, dataOf(buffer), buffer.size(), &returned);
    return traced("get", item, SUCCEEDED(result) && returned < neededBytes ? kBadDriverData : result);
}

HRESULT DriverChannel::setBytes(const DriverItem& item, Buffer buffer) const
{
    KSPROPERTY head = identify(item, KSPROPERTY_TYPE_SET);
    ULONG returned = 0;
    return traced("set", item, control_->KsProperty(&head, sizeof head, dataOf(buffer), buffer.size(), &returned));
}

HRESULT DriverChannel::setNode(const DriverItem& item, std::uint32_t node, std::int32_t value) const
{
    KSP_NODE head{identify(item, KSPROPERTY_TYPE_SET), node, 0};
    ULONG returned = 0;
    return traced("set", item, control_->KsProperty(&head.Property, sizeof head, &value, sizeof value, &returned));
}

HRESULT DriverChannel::getStandard(const DriverItem& item, ADVCI_CONTROL_PAYLOAD& payload) const
{
    payload = {};
    return traced("get", item, accessStandard(item, KSPROPERTY_TYPE_GET, payload));
}

HRESULT DriverChannel::setStandard(const DriverItem& item, const ADVCI_CONTROL_PAYLOAD& payload) const
{
    ADVCI_CONTROL_PAYLOAD copy = payload;
    return traced("set", item, accessStandard(item, KSPROPERTY_TYPE_SET, copy));
}

// One structure serves as both the property and its data.
HRESULT DriverChannel::accessStandard(const DriverItem& item, ULONG access, ADVCI_CONTROL_PAYLOAD& payload) const
{
    KSPROPERTY_CAMERACONTROL_S record;
    std::memset(&record, 0, sizeof record);
    record.Property = identify(item, access);
    record.Value = payload.value;
    record.Flags = payload.flags;

    ULONG returned = 0;
    const HRESULT result = control_->KsProperty(&record.Property, sizeof record, &record, sizeof record, &returned);
    if (SUCCEEDED(result))
        payload = {record.Value, record.Flags, record.Capabilities};
    return result;
}

HRESULT DriverChannel::callBytes(const DriverItem& item, Buffer buffer, std::size_t* returned) const
{
    KSMETHOD head = identify(item, KSMETHOD_TYPE_SEND);
    ULONG length = 0;
    const HRESULT result = control_->KsMethod(&head, sizeof head, dataOf(buffer), buffer.size(), &length);
    if (returned)
        *returned = std::min<std::size_t>(length, buffer.size());

    const bool queueIsEmpty = item == method::kNextNotification || item == method::kNextRequest;
    return queueIsEmpty ? result : traced("method", item, result);
}

HRESULT DriverChannel::CompleteRequest(ADVCI_REQUEST& request) const
{
    traceSample("driver: returning {%08lX} %u", request.item.set.Data1, request.item.id);
    return call(method::kComplete, request);
}

HRESULT DriverChannel::enableEvent(const DriverItem& item, KSEVENTDATA& data) const
{
    KSEVENT head = identify(item, KSEVENT_TYPE_ENABLE);
    ULONG returned = 0;
    return traced("enable", item, control_->KsEvent(&head, sizeof head, &data, sizeof data, &returned));
}

HRESULT DriverChannel::disableEvent(KSEVENTDATA& data) const
{
    ULONG returned = 0;
    return control_->KsEvent(nullptr, 0, &data, sizeof data, &returned);
}

} // namespace qv::plugin
