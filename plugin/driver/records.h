// The driver's records that begin with a GUID: the units of its two queues, and the sensor's identity.
#pragma once

#include "common/byte_reader.h"
#include "plugin/driver/portable/payloads.h"
#include "plugin/driver/sets.h"

namespace qv::plugin {

/// A control request from the driver, and also a completion or a changed property on its way back.
struct ADVCI_REQUEST {
    DriverItem item{};
    std::uint32_t flags = 0; ///< KSPROPERTY_TYPE_GET or KSPROPERTY_TYPE_SET
    std::array<std::uint8_t, 184> data{};

    template <typename Payload>
    static ADVCI_REQUEST carrying(const DriverItem& item, const Payload& payload)
    {
        static_assert(sizeof payload <= sizeof data);
        static_assert(std::has_unique_object_representations_v<Payload>, "padding would leak to the driver");
        ADVCI_REQUEST request{item, KSPROPERTY_TYPE_SET};
        std::memcpy(request.data.data(), &payload, sizeof payload);
        return request;
    }

    template <typename Payload>
    Payload payload() const
    {
        static_assert(sizeof(Payload) <= sizeof data);
        return ByteReader(data).read<Payload>();
    }
};
QV_PIN_SIZE(ADVCI_REQUEST, 208);
QV_PIN_OFFSET(ADVCI_REQUEST, data, 24);

struct ADVCI_NOTIFICATION {
    GUID kind{};
    std::array<std::uint8_t, 144> data{};

    template <typename Payload>
    Payload payload() const
    {
        static_assert(sizeof(Payload) <= sizeof data);
        return ByteReader(data).read<Payload>();
    }
};
QV_PIN_SIZE(ADVCI_NOTIFICATION, 160);

/// The payload of a notification that a standard property has changed.
struct ADVCI_PROPERTY_CHANGE {
    DriverItem item;
    std::uint32_t flags;
    ADVCI_CONTROL_PAYLOAD control;
};
QV_PIN_SIZE(ADVCI_PROPERTY_CHANGE, 36);

struct ADVCI_SENSOR_RECORD {
    GUID identifier;
    std::array<char, 16> sensorName;
    std::array<char, 64> moduleName;
    std::array<char, 64> description;

    /// Whoever filled the record need not have ended its names.
    void terminateNames() { sensorName.back() = moduleName.back() = description.back() = '\0'; }
};
QV_PIN_SIZE(ADVCI_SENSOR_RECORD, 160);

} // namespace qv::plugin
