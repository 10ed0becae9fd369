// Typed calls to one camera's driver. The channel has no state of its own, and any thread may use it.
#pragma once

#include "plugin/driver/records.h"

#include <span>

namespace qv::plugin {

/// The driver's answer when a buffer is missing or too small.
inline constexpr HRESULT kDriverHasMoreData = __HRESULT_FROM_WIN32(ERROR_MORE_DATA);
/// A call succeeded, but its answer is short or makes no sense.
inline constexpr HRESULT kBadDriverData = __HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

class DriverChannel {
public:
    using Buffer = std::span<std::uint8_t>;

    /// Takes no reference: the control object keeps the driver alive.
    explicit DriverChannel(IKsControl& control) : control_(&control) {}

    template <typename Record>
    static Buffer bufferOf(Record& record)
    {
        static_assert(std::is_trivially_copyable_v<Record>);
        return {reinterpret_cast<std::uint8_t*>(&record), sizeof record};
    }

    // ---- Properties ----

    /// An answer that does not fill the buffer is kBadDriverData.
    HRESULT getBytes(const DriverItem& item, Buffer buffer) const { return getAtLeast(item, buffer, buffer.size()); }
    HRESULT setBytes(const DriverItem& item, Buffer buffer) const;

    /// Leaves `record` as it is on failure. The answer may end after `neededBytes`; the rest is then zero.
    template <typename Record>
    HRESULT get(const DriverItem& item, Record& record, std::size_t neededBytes = sizeof(Record)) const
    {
        Record answer{};
        const HRESULT result = getAtLeast(item, bufferOf(answer), neededBytes);
        if (SUCCEEDED(result))
            record = answer;
        return result;
    }

    template <typename Record>
    HRESULT set(const DriverItem& item, Record record) const
    {
        return setBytes(item, bufferOf(record));
    }

    HRESULT setNode(const DriverItem& item, std::uint32_t node, std::int32_t value) const;

    /// A standard video proc-amp or camera-control property, straight from or to the driver.
    HRESULT getStandard(const DriverItem& item, ADVCI_CONTROL_PAYLOAD& payload) const;
    HRESULT setStandard(const DriverItem& item, const ADVCI_CONTROL_PAYLOAD& payload) const;

    // ---- Methods ----

    /// `returned` takes the length of the answer, which is never beyond the buffer.
    HRESULT callBytes(const DriverItem& item, Buffer buffer, std::size_t* returned = nullptr) const;

    /// The driver may write into `record`.
    template <typename Record>
    HRESULT call(const DriverItem& item, Record&& record) const
    {
        return callBytes(item, bufferOf(record));
    }

    /// A call whose answer must fill the record.
    template <typename Record>
    HRESULT fetch(const DriverItem& item, Record& record) const
    {
        record = {};
        std::size_t returned = 0;
        const HRESULT result = callBytes(item, bufferOf(record), &returned);
        return SUCCEEDED(result) && returned < sizeof record ? kBadDriverData : result;
    }

    // ---- The way back through the request queue ----

    HRESULT CompleteRequest(ADVCI_REQUEST& request) const;

    /// Tells the driver a control's new value.
    template <typename Payload>
    HRESULT push(const DriverItem& item, const Payload& payload) const
    {
        ADVCI_REQUEST request = ADVCI_REQUEST::carrying(item, payload);
        return CompleteRequest(request);
    }

    /// Asks the driver for a control's value. It is all zero on failure.
    template <typename Payload>
    HRESULT ask(const DriverItem& item, Payload& payload) const
    {
        ADVCI_REQUEST request{item, KSPROPERTY_TYPE_GET};
        const HRESULT result = CompleteRequest(request);
        payload = SUCCEEDED(result) ? request.payload<Payload>() : Payload{};
        return result;
    }

    // ---- Events. The driver knows an enabled event by the address of its data. ----

    HRESULT enableEvent(const DriverItem& item, KSEVENTDATA& data) const;
    HRESULT disableEvent(KSEVENTDATA& data) const;

private:
    HRESULT getAtLeast(const DriverItem& item, Buffer buffer, std::size_t neededBytes) const;
    HRESULT accessStandard(const DriverItem& item, ULONG access, ADVCI_CONTROL_PAYLOAD& payload) const;

    IKsControl* control_;
};

} // namespace qv::plugin
