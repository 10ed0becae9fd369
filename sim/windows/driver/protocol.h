// What travels between the driver and the plug-in: the sets, the records of the two queues, and plain bytes.
#pragma once

#include "sim/tuning/byte_writer.h"
#include "sim/windows/com.h"

#include <array>
#include <cstring>

namespace sim {

namespace set {
// These identifiers are compared byte for byte with what the other side sends, so a changed digit
// makes a set unknown to it.
inline const GUID kQueue = guid(L"{9EBC8696-EE08-47B6-AFFC-AED0F4D64859}");
inline const GUID kEvents = guid(L"{8C2EB3F8-582D-4829-A201-308C83970CD3}");
inline const GUID kCamera = guid(L"{7DDC061D-C83E-463B-BDD8-35FEB921A25A}");
inline const GUID kExposure = guid(L"{0C2AF61E-CF2A-481C-A7A3-AA61EAD1DAB2}");
inline const GUID kHost = guid(L"{8D696B3E-BD2A-4604-AA4E-207127AA551A}");
inline const GUID kIspData = guid(L"{662549C3-226C-4158-B8BD-13F76794727E}");
inline const GUID kShading = guid(L"{DF0B1ACB-B3DA-447D-9E8A-2BD03E68209A}");
inline const GUID kSettingsRecord = guid(L"{87967981-E3E9-4DF8-94F3-57950F86F2C7}");
inline const GUID kAcceleration = guid(L"{6BF70202-18D6-4D2D-8A37-1D917164B441}");
inline const GUID kHdrCapture = guid(L"{AB53024B-F75A-4B00-AB85-176395E6DE73}");
inline const GUID kStreamConfig = guid(L"{0ACC4AF0-34DD-40DE-98CA-736F00DD4118}");
inline const GUID kDownscale = guid(L"{E482BC14-4E6C-45F5-A9F4-CA15D2369911}");
inline const GUID kCompletion = guid(L"{8283AED5-D685-440D-BB2F-B425C7B2D1CC}");

// The sets of requests.
inline const GUID kProcAmp = guid(L"{C6E13360-30AC-11D0-A18C-00A0C9118956}");
inline const GUID kCameraControl = guid(L"{C6E13370-30AC-11D0-A18C-00A0C9118956}");
inline const GUID kVideoControl = guid(L"{6A2E0670-28E4-11D0-A18C-00A0C9118956}");
// The ids within this set are those of request::Extended.
inline const GUID kExtended = guid(L"{1CB79112-C0D2-4213-9CA6-CD4FDB927972}");
inline const GUID kJpegQuality = guid(L"{EA3CC10E-1443-4398-9EBD-3673D9F9F119}");
inline const GUID kStabilisation = guid(L"{43964BD3-7716-404E-8BE1-D299B20E50FD}");
inline const GUID kRegion = guid(L"{9D12D198-F86C-4FED-B023-5D87653DA793}");
inline const GUID kColourEffect = guid(L"{852903F0-DA0E-4FC0-A67D-FCEAA21569D4}");
inline const GUID kAeTarget = guid(L"{9361CEBA-9F8D-4604-8E7E-09F7C6A06B40}");
inline const GUID kFace = guid(L"{8F496EB9-4610-4A28-B5DB-161DA1D2C370}");
inline const GUID kRedEye = guid(L"{5C172D3D-F070-4C63-BA23-2C49A9F766CE}");
inline const GUID kAeMotion = guid(L"{9600FB67-C794-4119-813A-CBEBA0063681}");
inline const GUID kSettings = guid(L"{D1DB1514-29A9-4D63-9F0A-630CC241B026}");
inline const GUID kHdr = guid(L"{DE06D635-05A3-4787-8CEB-0585C3B91C0D}");
} // namespace set

/// The kinds of notification.
namespace notify {
inline const GUID kStream = guid(L"{0A75C21A-9EA6-4CF8-8531-25294C195672}");
inline const GUID kStop = guid(L"{BC84FE62-8D3C-4CC8-9C7D-10FBC6406D6D}");
// This and the next share their names with members of namespace set, but are other identifiers: a
// notification carries a kind from here, a Record a set from there.
inline const GUID kProcAmp = guid(L"{23771DF9-B93E-43EA-AB8F-BAABB77EF533}");
inline const GUID kCameraControl = guid(L"{D536BC48-918A-43B6-B0E1-438E91131503}");
inline const GUID kAeTrigger = guid(L"{04119DC4-A37E-463C-A69C-3B07443E42E2}");
inline const GUID kCapture = guid(L"{78DD1F73-9316-4536-BFB2-D763354D968E}");
inline const GUID kHdrTrigger = guid(L"{6D0E9971-F8C8-4250-B27D-F395E25B65E5}");
} // namespace notify

using ByteSpan = std::span<const std::uint8_t>;

/// The T at an offset. Throws when it does not lie within the bytes.
template <typename T = std::uint32_t>
T valueAt(ByteSpan bytes, std::size_t offset)
{
    T value{};
    // Testing the offset first keeps the subtraction from wrapping round, as adding the size to a
    // huge offset could. Of 208 bytes, a word at 204 is read, and one at 206 throws.
    if (offset > bytes.size() || bytes.size() - offset < sizeof value)
        throw std::out_of_range("read past the end of a record");
    // Copying allows any alignment, such as registers at offset 14. T has to be trivially
    // copyable.
    std::memcpy(&value, &bytes[offset], sizeof value);
    return value;
}

inline ByteSpan bytesOf(const GUID& id)
{
    // This is a view and not a copy, so the GUID must outlive it.
    return {reinterpret_cast<const std::uint8_t*>(&id), sizeof id};
}

/// A request for the plug-in, or what it hands back: set, id, access, and data from offset 24.
struct Record {
    // Queues::complete answers a record with this access from the stored control, and stores a
    // record with any other.
    static constexpr std::uint32_t kGet = 1;
    static constexpr std::uint32_t kSet = 2;
    static constexpr std::size_t kDataOffset = 24;

    // The array must stay the sole data member: Queues::complete copies a whole Record out of the
    // caller's buffer and requires the buffer to have exactly its size. After the head there is
    // room for 46 words.
    std::array<std::uint8_t, 208> bytes{};

    Record() = default;
    Record(const GUID& set, std::uint32_t id, std::initializer_list<std::int64_t> words, std::uint32_t access = kSet);

    GUID set() const { return valueAt<GUID>(bytes, 0); }
    std::uint32_t id() const { return valueAt(bytes, 16); }
    std::uint32_t access() const { return valueAt(bytes, 20); }
    /// Word 0 is the first of the data.
    std::uint32_t word(std::size_t index) const { return valueAt(bytes, kDataOffset + 4 * index); }
    // Access and data do not count, so reading and writing a control refer to the same entry.
    bool is(const GUID& ofSet, std::uint32_t withId) const { return set() == ofSet && id() == withId; }

    // All 208 bytes are compared, the unused tail included; the constructors leave zeros there, so
    // equal arguments give equal records.
    bool operator==(const Record&) const = default;
};

struct Notification {
    // The kind takes 16 bytes and leaves 144 for the payload, which must not be longer.
    std::array<std::uint8_t, 160> bytes{};

    explicit Notification(const GUID& kind, ByteSpan payload = {});
    // The temporary bytes live until the constructor delegated to has copied them.
    Notification(const GUID& kind, std::uint32_t word) : Notification(kind, ByteWriter().u32(word).bytes()) {}
};

/// The bits of a completion record.
enum class Done : std::uint32_t { Focus = 1, Exposure = 2, WhiteBalance = 4, Region = 8, KelvinChanged = 16 };

/// What applications ask of a camera.
namespace request {

/// Flags of the standard and of the extended controls.
enum Flags : std::uint32_t { kAuto = 1, kManual = 2, kLock = 4 };

// These go into the id of a record of set::kExtended; they are numbers and not bits, so they
// cannot be combined.
enum Extended : std::uint32_t {
    kScene = 7,
    kTorch = 8,
    kFlash = 9,
    kWhiteBalance = 11,
    kExposure = 12,
    kFocus = 13,
    kIso = 14,
    kEv = 16
};

// Both values share the bit 0x40000; the first adds the bit of kAuto, the second 0x100 instead.
enum FocusFlags : std::uint32_t { kFocusOnce = 0x40001, kFocusContinuously = 0x40100 };
// The same number means different things for different controls: 4 is automatic here and a lock in
// Flags. Check the id before the flags.
enum FlashFlags : std::uint32_t { kFlashOff = 0, kFlashOn = 1, kFlashAuto = 4, kSingleFlash = 0x20 };
// The two can be combined: 0x300 makes one region count for focus and exposure alike.
enum RegionKinds : std::uint32_t { kRegionFocus = 0x100, kRegionExposure = 0x200 };

// The standard controls carry their value in word 0 and their flags in word 1, whereas the
// extended ones have flags from word 2 and the value in word 4.
Record procAmp(std::uint32_t id, std::int32_t value, std::uint32_t flags = kManual);
Record cameraControl(std::uint32_t id, std::int32_t value, std::uint32_t flags = kManual);
// The flags are 64 bits wide here and are split into two words, low one first.
Record extended(std::uint32_t id, std::uint64_t flags, std::int32_t value = 0, std::uint32_t mode = 0,
                std::uint32_t preset = 0);
Record stillTrigger();
/// In pixels of the stream's frame.
Record region(const RECT& area, std::uint32_t kinds);
// The flags go into word 0; the limit on faces lies far behind them.
Record faces(std::uint32_t flags, std::uint32_t mostFaces = 10);
/// For the private sets that carry one word.
Record value(const GUID& set, std::uint32_t word);

} // namespace request

} // namespace sim
