// One tuning file, loaded from the tuning folder.
#pragma once

#include "plugin/controller/portable/tuning_file.h"
#include "plugin/driver/channel.h"

#include <memory>
#include <string>

namespace qv::plugin {

class CpfStore {
public:
    /// Null when the file is missing or damaged.
    static std::unique_ptr<CpfStore> LoadFromTuningFolder(const std::string& name);

    /// The file named after the sensor and its module, or else the one that goes with the sensor's identifier.
    static std::unique_ptr<CpfStore> LoadCpf(const ADVCI_SENSOR_RECORD& sensor);

    /// Valid as long as the store.
    qv_aiq_tuning_binary aiqTuning() const;

    /// Each sends nothing when the file lacks its part.
    void SendCpfConfigList(DriverChannel driver) const;
    void SendCpfConfig(DriverChannel driver) const;

private:
    std::vector<std::uint8_t> file_;
    TuningParts parts_;
};

} // namespace qv::plugin
