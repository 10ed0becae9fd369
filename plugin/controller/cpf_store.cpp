/*
 * Reads a tuning file whole, splits it into parts and sends two of them to the driver. LoadCpf
 * tries a name built from the sensor record, then the one from the sensor table. Both go through
 * LoadFromTuningFolder, which checks the name, reads the file and has it split. A list shared by
 * the whole process, with a lock of its own, remembers the files that have passed.
 */
#include "plugin/controller/cpf_store.h"

#include "plugin/controller/sensors.h"
#include "plugin/platform/critical_section.h"
#include "plugin/platform/files.h"
#include "plugin/platform/module.h"
#include "plugin/platform/trace.h"

#include <algorithm>

namespace qv::plugin {
namespace {

/// The files that have passed the container check in this process. Touching a file makes it a new one.
class StatStore {
public:
    using Key = BY_HANDLE_FILE_INFORMATION;

    static std::optional<Key> keyOf(HANDLE file)
    {
        Key key;
        if (!GetFileInformationByHandle(file, &key))
            return std::nullopt;
        // Reading can move the access time, which would make an unchanged file look new.
        key.ftLastAccessTime = {};
        return key;
    }

    bool contains(const Key& key)
    {
        const ScopedLock lock(lock_);
        // The structure is made of 32-bit fields without padding, so equal bytes mean equal
        // values.
        return std::any_of(keys_.begin(), keys_.begin() + count_,
                           [&](const Key& listed) { return std::memcmp(&listed, &key, sizeof key) == 0; });
    }

    void Add(const Key& key)
    {
        const ScopedLock lock(lock_);
        // A full list starts again: the twelfth file sets the count to 0 and takes the first
        // place, and the other ten entries no longer count. A file dropped this way only has to
        // pass the full check again.
        if (count_ == keys_.size())
            count_ = 0;
        keys_[count_++] = key;
    }

private:
    CriticalSection lock_;
    std::array<Key, 11> keys_{};
    std::size_t count_ = 0;
};

StatStore checkedFiles;

} // namespace

std::unique_ptr<CpfStore> CpfStore::LoadFromTuningFolder(const std::string& name)
{
    const std::string path = tuningFolder() + name;
    // Without a folder the bare name would be looked for in the current folder, which any caller may have filled.
    if (tuningFolder().empty() || !isSafeInFileName(name) || path.size() >= MAX_PATH) {
        traceFailure("tuning: the path \"%s\" is not used", path.c_str());
        return nullptr;
    }

    auto store = std::make_unique<CpfStore>();
    const UniqueHandle file = openForReading(widen(path).c_str());
    // The key comes from the open handle rather than the path, so it describes the very file that
    // is read below.
    const auto key = file ? StatStore::keyOf(file.get()) : std::nullopt;
    if (!key || FAILED(readWholeFile(file.get(), store->file_))) {
        traceFailure("tuning: cannot read %s", path.c_str());
        return nullptr;
    }

    const bool listed = checkedFiles.contains(*key);
    auto parts = splitTuningFile(store->file_, listed ? ContainerCheck::PassedBefore : ContainerCheck::Needed);
    if (!parts) {
        traceFailure("tuning: %s is damaged", path.c_str());
        return nullptr;
    }
    // Listed only once its parts have passed: a damaged file listed before the check would skip it on its next load.
    if (!listed)
        checkedFiles.Add(*key);
    store->parts_ = std::move(*parts);
    traceProgress("tuning: loaded %s", path.c_str());
    return store;
}

std::unique_ptr<CpfStore> CpfStore::LoadCpf(const ADVCI_SENSOR_RECORD& sensor)
{
    // A sensor "abc" with a module "m1" gives "abc_m1.cpf".
    const std::string ownName = std::string(sensor.sensorName.data()) + '_' + sensor.moduleName.data() + ".cpf";
    if (auto store = LoadFromTuningFolder(ownName))
        return store;

    const KnownSensor& known = lookUpSensor(sensor.identifier);
    // The lookup returns an entry even for an unknown sensor, recognisable by its different
    // identifier. Its tuning file is still tried, so this is traced and is no failure.
    if (known.identifier != sensor.identifier)
        traceProgress("tuning: sensor {%08lX} is not in the table", sensor.identifier.Data1);
    auto store = LoadFromTuningFolder(known.tuningFile);
    if (!store)
        traceFailure("tuning: neither %s nor %s can be loaded", ownName.c_str(), known.tuningFile);
    return store;
}

qv_aiq_tuning_binary CpfStore::aiqTuning() const
{
    return {const_cast<std::uint8_t*>(parts_.aiq.data()), parts_.aiq.size()};
}

void CpfStore::SendCpfConfigList(DriverChannel driver) const
{
    if (parts_.driverPairs.empty())
        return;
    std::vector<std::uint32_t> list = parts_.driverPairs;
    // The number of pairs goes in front. Six values are three pairs, so seven values are sent, the
    // first of them 3.
    list.insert(list.begin(), list.size() / 2);
    driver.setBytes(property::kConfigList,
                    {reinterpret_cast<std::uint8_t*>(list.data()), list.size() * sizeof list[0]});
}

void CpfStore::SendCpfConfig(DriverChannel driver) const
{
    if (parts_.halValues)
        driver.set(property::kCameraConfig, ADVCI_CAMERA_CONFIG{.hasValues = 1, .values = *parts_.halValues});
}

} // namespace qv::plugin
