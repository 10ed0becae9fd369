/*
 * Builds the byte records that travel between driver and plug-in. The two constructors write a
 * zero-padded image over the whole array, and the request functions put their arguments at the
 * word positions that each kind of request uses. Nothing is sent here; a Record takes effect when
 * it is posted to the queues.
 */
#include "sim/windows/driver/protocol.h"

#include <algorithm>

namespace sim {

Record::Record(const GUID& set, std::uint32_t id, std::initializer_list<std::int64_t> words, std::uint32_t access)
{
    // The head takes 24 of the 208 bytes, which leaves room for 46 words; a longer list must not
    // be passed.
    std::ranges::copy(ByteWriter().append(bytesOf(set)).u32s({id, access}).u32s(words).at(bytes.size()).bytes(),
                      bytes.begin());
}

Notification::Notification(const GUID& kind, ByteSpan payload)
{
    std::ranges::copy(ByteWriter().append(bytesOf(kind)).append(payload).at(bytes.size()).bytes(), bytes.begin());
}

namespace request {

Record procAmp(std::uint32_t id, std::int32_t value, std::uint32_t flags)
{
    return {set::kProcAmp, id, {value, flags}};
}

Record cameraControl(std::uint32_t id, std::int32_t value, std::uint32_t flags)
{
    return {set::kCameraControl, id, {value, flags}};
}

Record extended(std::uint32_t id, std::uint64_t flags, std::int32_t value, std::uint32_t mode, std::uint32_t preset)
{
    const auto low = static_cast<std::uint32_t>(flags);
    const auto high = static_cast<std::uint32_t>(flags >> 32);
    // The 64-bit flags go into words 2 and 3: kFocusContinuously gives 0x40100 and 0. Value, mode
    // and preset follow in words 4 to 6.
    return {set::kExtended, id, {0, 0, low, high, value, mode, preset}};
}

Record stillTrigger()
{
    constexpr int kImageStream = 2;
    return {set::kVideoControl, KSPROPERTY_VIDEOCONTROL_MODE, {kImageStream, KS_VideoControlFlag_Trigger}};
}

Record region(const RECT& area, std::uint32_t kinds)
{
    return {set::kRegion, 0, {area.left, area.top, area.right, area.bottom, 0, 0, 0, kinds}};
}

Record faces(std::uint32_t flags, std::uint32_t mostFaces)
{
    constexpr std::size_t kMostFacesOffset = Record::kDataOffset + 168;
    Record record(set::kFace, 0, {flags});
    // The count sits in word 42, at byte 192, so it is patched in rather than listed after 41
    // zeros.
    std::memcpy(&record.bytes[kMostFacesOffset], &mostFaces, sizeof mostFaces);
    return record;
}

Record value(const GUID& set, std::uint32_t word)
{
    return {set, 0, {word}};
}

} // namespace request

} // namespace sim
