#include "plugin/controller/sensors.h"

#include <algorithm>
#include <iterator>

namespace qv::plugin {
namespace {

constexpr const char* kDefaultTuningFile = "OV2720_11P2SF206A.cpf";

constexpr KnownSensor kSensors[] = {
    {.identifier = makeGuid("{779D75B5-406F-4B9C-B86A-55C2029CC7AD}"),
     .tuningFile = kDefaultTuningFile,
     .hdrResolutions = "HdrRes.OV2720",
     .isDefault = true},
    {.identifier = makeGuid("{012395E3-6D6D-43EB-BEAA-7AE5EC4BC9D8}"),
     .tuningFile = "OV5693_12P2BA535.cpf",
     .hdrResolutions = "HdrRes.OV5693",
     .hasNvmSlots = true},
    {.identifier = makeGuid("{D5B24B01-FF44-4F5D-92EA-622A44C3566A}"),
     .tuningFile = "imx175_13P2BA807.cpf",
     .hdrResolutions = "HdrRes.IMX175",
     .alwaysHasFlash = true},
    {.identifier = makeGuid("{A6D06F47-23D2-4B5C-9B3C-40F9BCA2BC6E}"), .tuningFile = "FIFO.cpf", .isTestPattern = true},
    {makeGuid("{7BCED037-BF28-4C43-A060-53E57B08C5CC}"), "OV2722_13P2SF206.cpf", "HdrRes.OV2722"},
    {makeGuid("{8F40B5E7-35D3-40E3-9D2C-334877741A3E}"), "OV2722_13P2SF206.cpf", "HdrRes.OV2722Rear"},
    {makeGuid("{072D0810-2019-4DDF-9383-585B564C6B26}"), "MT9M114_12P2SF181A.cpf", "HdrRes.MT9M114"},
    {makeGuid("{0F35712A-70BD-494D-9CCD-5E2DAC09CBC8}"), "AR0543_3BA505N2.cpf", nullptr},
    {makeGuid("{02C13994-06D4-4204-854A-BC5C1BD63509}"), "IMX219_3BA825T2.cpf", "HdrRes.IMX219"},
    {makeGuid("{063F9292-1DA8-45EE-B1DE-D861814C6E74}"), "OV2724_3SF213T2.cpf", "HdrRes.OV2724"},
    {makeGuid("{076E1022-398F-41B0-8AA7-EAA9FAA16ADB}"), "GC2235_GNDF130874.cpf", "HdrRes.GC2235Front"},
    {makeGuid("{CAA6E9B6-5CCF-4415-BFF1-773B8D2E646A}"), "GC2235_GNDF130874.cpf", "HdrRes.GC2235Rear"},
    {makeGuid("{78949CB1-5334-4BAA-8381-09CEBAF1D2B9}"), "HIMX2056_4SF211N2.cpf", "HdrRes.HM2056"},
    {makeGuid("{D8684DA9-93A9-47D9-A05B-E4EA9E41AABE}"), "HIMX2056_4SF211N2.cpf", "HdrRes.HM2056Rear"},
    {makeGuid("{A8436D61-43E2-49A7-91DB-E49AB62AE735}"), "BF3905_13P2BA807.cpf", nullptr},
    {makeGuid("{DBCD7B19-F6D8-48BE-88D3-7E9ECDABD9D0}"), "BF3A20_GNDF130874.cpf", nullptr},
};

constexpr KnownSensor kOtherSensor{{}, kDefaultTuningFile, nullptr};

} // namespace

const KnownSensor& lookUpSensor(const GUID& identifier)
{
    const auto row =
        std::ranges::find_if(kSensors, [&](const KnownSensor& sensor) { return sensor.identifier == identifier; });
    return row == std::end(kSensors) ? kOtherSensor : *row;
}

} // namespace qv::plugin
