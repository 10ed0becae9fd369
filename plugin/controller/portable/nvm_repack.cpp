#include "plugin/controller/portable/nvm_repack.h"

#include <qv/nvm.h>

#include <memory>

namespace qv::plugin {
namespace {

constexpr std::size_t kMemorySize = 432;
constexpr std::size_t kFactoryImageSize = 320;
constexpr std::size_t kSlotSize = 48;
constexpr std::size_t kSlotHeadSize = 16;
constexpr std::uint8_t kLights = 2;

struct Slot {
    std::uint8_t versionMajor;
    std::uint8_t versionMinor;
    std::int16_t focusNear;
    std::int16_t focusFar;
    std::int16_t focusStart;
    std::int16_t focusEnd;
    std::uint8_t lightX[kLights];
    std::uint8_t lightY[kLights];
    std::uint16_t sensitivities[4][kLights];
};
QV_PIN_SIZE(Slot, 30);

constexpr std::size_t startOf(std::size_t slot)
{
    return kFactoryImageSize + slot * kSlotSize;
}

std::optional<std::vector<std::uint8_t>> BuildNvmBinary(const Slot& slot)
{
    const qv_nvm_content content{
        .version_major = slot.versionMajor,
        .version_minor = slot.versionMinor,
        .orientation_count = 1,
        .actuator_bits = 16,
        .focus_near = &slot.focusNear,
        .focus_far = &slot.focusFar,
        .focus_start = &slot.focusStart,
        .focus_end = &slot.focusEnd,
        .light_count = kLights,
        .light_x = slot.lightX,
        .light_y = slot.lightY,
        .sensitivities = {slot.sensitivities[0], slot.sensitivities[1], slot.sensitivities[2], slot.sensitivities[3]},
    };
    const std::unique_ptr<qv_data_ref, void (*)(qv_data_ref*)> image(qv_nvm_binary_create(&content),
                                                                     qv_nvm_binary_delete);
    if (!image)
        return std::nullopt;
    return ByteReader(bytesOf(image.get())).readVector<std::uint8_t>(image->size);
}

} // namespace

std::optional<std::vector<std::uint8_t>> RepackNvm(Bytes memory)
{
    if (memory.size() != kMemorySize)
        return std::nullopt;

    const auto isWritten = [&](std::size_t slot) { return memory[startOf(slot)] && memory[startOf(slot) + 1]; };
    if (!isWritten(0))
        return ByteReader(memory).readVector<std::uint8_t>(kFactoryImageSize);
    if (isWritten(1) && isWritten(2))
        return std::nullopt;
    const std::size_t latest = isWritten(1) ? 1 : 0;
    return BuildNvmBinary(ByteReader(memory).seek(startOf(latest) + kSlotHeadSize).read<Slot>());
}

} // namespace qv::plugin
