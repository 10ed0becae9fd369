#include "plugin/controller/portable/tuning_file.h"

#include "common/numeric.h"
#include "tuning/container.h"

#include <bit>

namespace qv::plugin {
namespace {

constexpr std::uint8_t kEmbeddedBlobFormat = 2;
constexpr std::uint8_t kAnyFormat = 0;

Bytes recordIn(Bytes blob, std::uint16_t recordClass, std::uint8_t format)
{
    Bytes data;
    return tuning::libtbd_find_record(blob, recordClass, format, data) == QV_OK ? data : Bytes();
}

/// The one record that matters in the HAL or the DRV part.
ByteReader contentOf(Bytes file, std::uint16_t partClass)
{
    const Bytes part = recordIn(file, partClass, kEmbeddedBlobFormat);
    const bool isWhole = !part.empty() && ByteReader(part).read<tuning::libtbd_blob_head>().size == part.size();
    return ByteReader(isWhole ? recordIn(part, partClass, kAnyFormat) : Bytes());
}

/// An entry of the HAL's parameter tree, or an element of one of its lists.
struct HalEntry {
    static constexpr std::uint16_t kFixedPoint = 0x0800;
    static constexpr std::uint16_t kList = 0x4000;

    std::uint16_t id;
    std::uint16_t type;
    std::uint32_t value;

    float number() const
    {
        return type == kFixedPoint ? static_cast<float>(value) / 65536.0f : std::bit_cast<float>(value);
    }
};
QV_PIN_SIZE(HalEntry, 8);

std::optional<std::array<std::int32_t, 2>> ReadHalValues(ByteReader record)
{
    constexpr std::uint16_t kDriverList = 106;
    constexpr std::uint16_t kFirstValue = 14;
    constexpr std::uint16_t kSecondValue = 15;

    const std::uint32_t entriesOffset = record.u32();
    const std::uint64_t listsOffset = record.u32();
    const std::uint32_t entryCount = record.skip(4).u32();

    std::array<std::int32_t, 2> values{};
    bool found = false;
    for (const HalEntry& entry : record.seek(entriesOffset).readVector<HalEntry>(entryCount)) {
        if (entry.type != HalEntry::kList || entry.id != kDriverList)
            continue;
        const std::uint32_t elementCount = record.seek(listsOffset + entry.value).u32();
        for (const HalEntry& element : record.readVector<HalEntry>(elementCount)) {
            if (element.id != kFirstValue && element.id != kSecondValue)
                continue;
            values[element.id - kFirstValue] = saturate<std::int32_t>(element.number());
            found = true;
        }
    }
    return found && record.ok() ? std::optional(values) : std::nullopt;
}

std::vector<std::uint32_t> ReadDrvPairs(ByteReader record)
{
    constexpr std::size_t kPairSize = 2 * sizeof(std::uint32_t);
    const std::uint16_t offset = record.skip(4).u16();
    const std::uint16_t length = record.u16();
    return record.seek(offset).readVector<std::uint32_t>(length / kPairSize * 2);
}

} // namespace

std::optional<TuningParts> splitTuningFile(Bytes file, ContainerCheck check)
{
    const bool isBareAiq = ByteReader(file).u32() == tuning::kTagAiqb;
    const std::uint32_t tag = isBareAiq ? tuning::kTagAiqb : tuning::kTagCpff;
    if (check == ContainerCheck::Needed && tuning::libtbd_check(file, tag) != QV_OK)
        return std::nullopt;
    if (isBareAiq)
        return TuningParts{.aiq = file};

    const Bytes aiq = recordIn(file, tuning::kClassAiq, kEmbeddedBlobFormat);
    if (aiq.empty())
        return std::nullopt;
    return TuningParts{aiq, ReadHalValues(contentOf(file, tuning::kClassHal)),
                       ReadDrvPairs(contentOf(file, tuning::kClassDrv))};
}

bool isSafeInFileName(std::string_view name)
{
    return name.find_first_of("\\/:") == name.npos && name.find("..") == name.npos;
}

} // namespace qv::plugin
