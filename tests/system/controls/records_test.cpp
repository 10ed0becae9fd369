// Requests and interface calls, one after the other, each with its answer and every record that the driver gets for it.
#include "tests/system/controls/client.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <source_location>

namespace sim {

// GoogleTest finds this function by the namespace of its argument, so it must stand in sim.
// Without it a failed comparison would not show records in a readable form. The words are printed
// signed, so that exposure values such as -5 can be recognised.
void PrintTo(const Record& record, std::ostream* out)
{
    *out << std::hex << record.set().Data1 << std::dec << '/' << record.id() << " access " << record.access() << ':';
    for (std::size_t index = 0; index < 8; ++index)
        *out << ' ' << static_cast<std::int32_t>(record.word(index));
}

} // namespace sim

namespace qv::test {
namespace {

using namespace sim::request;
using sim::CameraRig;
using sim::Done;
using sim::Record;
namespace set = sim::set;

// ---- Actions. Each gives an HRESULT, or what a getter wrote with S_OK.

using Action = std::function<std::int32_t(CameraRig&)>;

// Tells a getter that returned S_OK without writing from one that wrote 0. A row can expect this
// value, as the temperature of an automatic white balance does on the camera with an ISP.
constexpr std::int32_t kUnwritten = 0x7EEEEEEE;

template <typename... Arguments>
Action call(auto method, Arguments... arguments)
{
    // The arguments are captured by value when the table is built. A pointer among them is only
    // copied as a pointer, so its target must live until play() has run the row.
    return [=](CameraRig& rig) { return invoke(rig, method, arguments...); };
}

/// For a method whose last argument receives a word.
template <typename... Arguments>
Action get(auto method, Arguments... arguments)
{
    return [=](CameraRig& rig) {
        // The word is handed over as the last argument. Its content becomes the answer only for
        // S_OK; with another result the row sees that result, so one number in the table covers
        // both cases.
        std::int32_t word = kUnwritten;
        const HRESULT result = invoke(rig, method, arguments..., &word);
        return result == S_OK ? word : result;
    };
}

template <typename Item>
Action send(Item requestOrNotification)
{
    // Sending has no result of its own, so the answer is S_OK, and what the row really checks is
    // the list of records.
    return [=](CameraRig& rig) { return rig.send(requestOrNotification), S_OK; };
}

/// The camera changes a control by itself.
Action cameraHas(Record value)
{
    // Writes into the driver's table of controls without sending a request. The plug-in can learn
    // of the change only when it asks for the control.
    return [=](CameraRig& rig) { return rig.driver().queues.control(value.set(), value.id()) = value, S_OK; };
}

Action refusingNextRecord(Action action)
{
    // The fault is set up directly before the action, so it meets the first record that the action
    // passes to the driver.
    return [=](CameraRig& rig) { return rig.driver().inject({.only = sim::Op::Complete}), action(rig); };
}

Action start(sim::StreamMode mode)
{
    return [=](CameraRig& rig) { return rig.start({.mode = mode}), S_OK; };
}

Action rereadSettings(sim::Settings settings, std::uint32_t flags = 4)
{
    // Replaces what the driver would report and then sends the request to read it. The flags
    // decide whether a read happens: the default of 4 causes one, while 3 leaves the old settings
    // in force.
    return [=](CameraRig& rig) {
        rig.driver().identity.settings = settings;
        return rig.send(value(set::kSettings, flags)), S_OK;
    };
}

struct Row {
    // The constructor is not explicit, so a braced entry in a table turns into a row. The default
    // argument for the source position is evaluated where the row is written, which is how a
    // failure can name its line in the table.
    Row(Action doing, std::int32_t giving = S_OK, std::vector<Record> sending = {},
        std::source_location where = std::source_location::current())
        : action(std::move(doing)), answer(giving), records(std::move(sending)), line(where.line())
    {
    }

    Action action;
    std::int32_t answer;
    std::vector<Record> records;
    unsigned line;
};

// Runs the rows in order on one camera, so a row starts from the state that the rows before it
// have left. Moving, adding or removing a row can change what later rows must expect.
void play(CameraRig& rig, std::initializer_list<Row> rows)
{
    for (const Row& row : rows) {
        SCOPED_TRACE("the row in line " + std::to_string(row.line));
        // Clears the list first, so that the row is compared with its own records only. They must
        // match in number and order, and an empty list in the row demands that nothing was sent.
        rig.driver().queues.returned.clear();
        EXPECT_EQ(row.action(rig), row.answer);
        EXPECT_EQ(rig.driver().returned(), row.records);
    }
    // The simulated driver also notes breaches of its own rules, and there must be none by the end
    // of the table.
    EXPECT_EQ(rig.driver().violations(), std::vector<std::string>());
}

// ---- Records and numbers

enum StandardId : std::uint32_t {
    kStandardExposure = 4,
    kStandardFocus = 6,
    kStandardWhiteBalance = 7,
    kBacklight = 8,
    kPowerLine = 13
};
// The flag moves up one bit when the speed doubles, from 100 at 0x8 to 1600 at 0x80. A speed
// between two steps has no flag and is sent as 0.
enum IsoFlags : std::uint32_t { kIso100 = 0x8, kIso200 = 0x10, kIso400 = 0x20, kIso800 = 0x40, kIso1600 = 0x80 };
enum WhiteBalanceKind : std::uint32_t { kKelvin = 1, kPreset = 2 };

// The HRESULT form of the Windows error ERROR_NOT_SUPPORTED: facility 7 and code 50, which is
// 0x32.
constexpr HRESULT kNotSupported = static_cast<HRESULT>(0x80070032);
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

Record completion(Done bit)
{
    // The bit that says which control is done goes into the seventh value; the others stay zero.
    return {set::kCompletion, 0, {0, 0, 0, 0, 0, 0, static_cast<std::int64_t>(bit)}};
}

// The standard control counts in powers of two of a second: -5 is 1/32 s and -7 is 1/128 s. The
// extended exposure control, which is often sent beside it, counts in units of 100 ns.
Record exposureValue(std::int32_t log2Seconds, std::uint32_t flags)
{
    return cameraControl(kStandardExposure, log2Seconds, flags);
}

// The record of a question to the driver: it carries no value and has read access.
Record ask(std::uint32_t id, const GUID& ofSet = set::kExtended)
{
    return {ofSet, id, {}, Record::kGet};
}

sim::Notification changeOf(const GUID& kind, const Record& property)
{
    // The notification carries the first 36 bytes of the property: 24 for the set, the identifier
    // and the access flags, and then three words, of which the value and its flags come first.
    return sim::Notification(kind, sim::ByteSpan(property.bytes).first(36));
}

// Getters hand over one word whatever it means, so a float is compared by its bit pattern.
std::int32_t bitsOf(float value)
{
    return std::bit_cast<std::int32_t>(value);
}

/// A window array: left, right, top, bottom and a spare.
class Window {
public:
    // The descriptor is filled by hand, without the system's allocator, so that a test can claim a
    // wrong element size. It points into the vector, so the vector must keep its storage while the
    // array is in use.
    explicit Window(std::vector<std::int32_t> values, ULONG elementSize = 4) : elements(std::move(values))
    {
        array_.cDims = 1;
        array_.cbElements = elementSize;
        array_.pvData = elements.data();
        array_.rgsabound[0].cElements = elements.size();
    }

    SAFEARRAY* array() { return &array_; }

    std::vector<std::int32_t> elements;

private:
    SAFEARRAY array_{};
};

/// Five elements to a row, and two rows.
struct TwoRows {
    struct Destroy {
        void operator()(SAFEARRAY* array) const { SafeArrayDestroy(array); }
    };

    SAFEARRAY* array() const { return array_.get(); }

private:
    // SafeArrayCreate takes the bounds from the left and stores them in reverse, so the first
    // bound in the descriptor is the one with five elements. Code that looked only at that bound
    // would take this for a valid window; the count of dimensions must give it away. The bounds
    // are declared first because the array is made from them.
    SAFEARRAYBOUND bounds_[2] = {{2, 0}, {5, 0}};
    std::unique_ptr<SAFEARRAY, Destroy> array_{SafeArrayCreate(VT_I4, 2, bounds_)};
};

/// The driver claims `length` bytes for the next record that it hands out with `op`.
Action cutShort(sim::Op op, ULONG length, Action action)
{
    return [=](CameraRig& rig) {
        // Only the reported length is changed, and only for the one operation named, so a test can
        // shorten a request and leave notifications alone, or the other way round.
        const auto claim = [length](sim::Exchange& exchange, HRESULT&) { exchange.returned = length; };
        rig.driver().inject({.kind = sim::Fault::Tamper, .only = op, .tamper = claim});
        return action(rig);
    };
}

// clang-format off

// ---- A camera whose 3A runs on the host

void hostExposureCalls(CameraRig& rig)
{
    // A change of mode sends time, exposure value and ISO together; setting the same value again
    // sends nothing. Times are in units of 100 ns: -6 goes out as 155'000, or 15.5 ms. A parameter
    // that the mode does not use is kept without a record: the ISO of 400 appears only when its
    // mode is chosen. The lock makes changes of mode and parameter fail, and a lock that the
    // driver refuses stays off. Compensation travels in sixths: 1.5 becomes 9, and 1.5005 rounds
    // to the same 9 and is not sent again.
    play(rig, {
        {get(Ae::GetExposureParameter, kTimeParameter), -5},
        {get(Ae::GetExposureParameter, kIsoParameter), 200},
        {get(Ae::GetExposureParameter, 2), E_INVALIDARG},
        {call(Ae::GetExposureParameter, 2, nullptr), E_POINTER},
        {call(Ae::SetExposureMode, kManualTime), S_OK,
         {extended(kExposure, kManual, 300'000), exposureValue(-5, kManual), extended(kIso, kAuto)}},
        {call(Ae::SetExposureMode, kManualTime)},
        {call(Ae::SetExposureMode, 4), E_INVALIDARG},
        {get(Ae::GetExposureMode), kManualTime},
        {call(Ae::SetExposureParameter, kTimeParameter, -6), S_OK,
         {extended(kExposure, kManual, 155'000), exposureValue(-6, kManual)}},
        {call(Ae::SetExposureParameter, kTimeParameter, -6)},
        {call(Ae::SetExposureParameter, kTimeParameter, 0), E_INVALIDARG},
        {call(Ae::SetExposureParameter, kTimeParameter, -12), E_INVALIDARG},
        {call(Ae::SetExposureParameter, kIsoParameter, 99), E_INVALIDARG},
        {call(Ae::SetExposureParameter, kIsoParameter, 400)},
        {call(Ae::SetExposureMode, kManualIso), S_OK,
         {extended(kExposure, kAuto), exposureValue(-6, kAuto), extended(kIso, kIso400)}},
        {call(Ae::SetExposureParameter, kIsoParameter, 150), S_OK, {extended(kIso, 0)}},
        {call(Ae::SetExposureParameter, kIsoParameter, 1600), S_OK, {extended(kIso, kIso1600)}},
        {call(Ae::SetExposureParameter, kTimeParameter, -11)},

        {call(Ae::SetAeLock, 1), S_OK, {extended(kExposure, kManual, 5000)}},
        {call(Ae::SetExposureMode, kAllAuto), E_FAIL},
        {call(Ae::SetExposureParameter, kIsoParameter, 200), E_FAIL},
        {call(Ae::SetAeLock, 0), S_OK, {extended(kExposure, kManual, 5000)}},
        {call(Ae::SetExposureMode, kAllAuto), S_OK,
         {extended(kExposure, kAuto), exposureValue(-11, kAuto), extended(kIso, kAuto)}},
        {refusingNextRecord(call(Ae::SetAeLock, 1)), sim::kDeviceFailure},
        {get(Ae::GetAeLock), 0},
        {call(Ae::SetAeLock, 7), S_OK, {extended(kExposure, kAuto | kLock)}},
        {get(Ae::GetAeLock), 1},
        {call(Ae::SetAeLock, 0), S_OK, {extended(kExposure, kAuto)}},

        {call(Ae::SetEvCompensation, 1.5f), S_OK, {extended(kEv, 0, 9)}},
        {call(Ae::SetEvCompensation, 1.5005f)},
        {call(Ae::SetEvCompensation, 0.8333f), S_OK, {extended(kEv, 0, 5)}},
        {call(Ae::SetEvCompensation, -2.0f), S_OK, {extended(kEv, 0, -12)}},
        {call(Ae::SetEvCompensation, 2.01f), E_INVALIDARG},
        {call(Ae::SetEvCompensation, kNan), E_INVALIDARG},
        {get(Ae::GetEvCompensation), bitsOf(-2)},
        {call(Ae::SetFlickerMode, 2), S_OK, {procAmp(kPowerLine, 2, kManual)}},
        {call(Ae::SetFlickerMode, 2)},
        {call(Ae::SetFlickerMode, -1), E_INVALIDARG},
        {get(Ae::GetFlickerMode), 2},
        {call(Ae::SetFlickerMode, 3), S_OK, {procAmp(kPowerLine, 0, kAuto)}},
        {call(Ae::SetBacklightCompensation, 256), S_OK, {procAmp(kBacklight, 1, 0)}},
        {call(Ae::SetBacklightCompensation, 1)},
        {get(Ae::GetBacklightCompensation), 1},
        {call(Ae::SetBacklightCompensation, 0), S_OK, {procAmp(kBacklight, 0, 0)}},
        {call(Ae::ReservedAe1, 1, 2, 3), E_INVALIDARG},
        {call(Ae::ReservedAe2, &rig, &rig, nullptr), E_POINTER},
        {call(Ae::ReservedAe2, &rig, &rig, &rig), E_NOTIMPL},
    });
}

// Runs for both kinds of camera. The rows list no records, so the ranges must come without a
// question to the driver even where other getters ask.
void rangesAreTheSameForEveryCamera(CameraRig& rig)
{
    // The method writes two values: get() returns the one behind the last pointer, and this
    // variable receives the other. The lambda rows read it after the row above them has run, so
    // they must directly follow the call that they check. For the time, the second query gives the
    // range from -11 to -1.
    std::int32_t lowest = 0;
    play(rig, {
        {get(Ae::GetExposureParameterRange, kTimeParameter, 0, &lowest), -5},
        {get(Ae::GetExposureParameterRange, kTimeParameter, 1, &lowest), -1},
        {[&](CameraRig&) { return lowest; }, -11},
        {get(Ae::GetExposureParameterRange, kIsoParameter, 1, &lowest), 1600},
        {[&](CameraRig&) { return lowest; }, 100},
        {get(Ae::GetExposureParameterRange, kIsoParameter, 2, &lowest), E_INVALIDARG},
        {get(Ae::GetExposureParameterRange, kIsoParameter, 0, nullptr), E_POINTER},
    });
}

// Covers the temperature, the presets and the lock, beginning with the automatic white balance.
void hostWhiteBalanceCalls(CameraRig& rig)
{
    // A temperature set in automatic mode is kept and goes out once mode 5 is chosen. The limits
    // are 2700 and 9000, both included. Under the lock a change of mode returns S_OK but has no
    // effect, so the getter still says 5. The numbers of the modes are not those of the driver's
    // presets: mode 1 is preset 5, and mode 4 is preset 1. Sunset sends no record because it has
    // no preset, and locking it is refused for the same reason.
    play(rig, {
        {get(Awb::GetColorTemperature), 6500},
        {call(Awb::SetColorTemperature, 2700)},
        {call(Awb::SetAwbMode, 5), S_OK, {extended(kWhiteBalance, kManual, 2700, kKelvin)}},
        {call(Awb::SetColorTemperature, 9000), S_OK, {extended(kWhiteBalance, kManual, 9000, kKelvin)}},
        {call(Awb::SetColorTemperature, 9001), E_INVALIDARG},
        {call(Awb::SetColorTemperature, 2699), E_INVALIDARG},
        {call(Awb::SetAwbLock, 1), S_OK, {extended(kWhiteBalance, kLock)}},
        {call(Awb::SetAwbMode, 1)},
        {get(Awb::GetAwbMode), 5},
        {get(Awb::GetAwbLock), 1},
        {call(Awb::SetAwbLock, 0), S_OK, {extended(kWhiteBalance, 0)}},
        {call(Awb::SetAwbMode, 1), S_OK, {extended(kWhiteBalance, kManual, 0, kPreset, 5)}},
        {call(Awb::SetAwbMode, 2), S_OK, {extended(kWhiteBalance, kManual, 0, kPreset, 2)}},
        {call(Awb::SetAwbMode, 3), S_OK, {extended(kWhiteBalance, kManual, 0, kPreset, 4)}},
        {call(Awb::SetAwbMode, 4), S_OK, {extended(kWhiteBalance, kManual, 0, kPreset, 1)}},
        {call(Awb::SetAwbMode, 7), S_OK, {extended(kWhiteBalance, kManual, 0, kPreset, 3)}},
        {call(Awb::SetAwbLock, 1), S_OK, {extended(kWhiteBalance, kLock, 0, kPreset, 3)}},
        {call(Awb::SetAwbLock, 0), S_OK, {extended(kWhiteBalance, 0, 0, kPreset, 3)}},
        {call(Awb::SetAwbMode, 8)}, // the driver has no name for sunset
        {call(Awb::SetAwbLock, 1), E_NOTIMPL},
        {call(Awb::SetAwbMode, 9), E_INVALIDARG},
        {get(Awb::GetAwbMode), 8},
        {call(Awb::SetAwbMode, 0), S_OK, {extended(kWhiteBalance, kAuto)}},
        {call(Awb::SetAwbLock, 1), S_OK, {extended(kWhiteBalance, kAuto | kLock)}},
        {call(Awb::SetAwbOption, 1), E_NOTIMPL},
        {get(Awb::GetAwbOption), 0},
    });
}

void hostFocusAndFlashCalls(CameraRig& rig)
{
    // No stream runs yet, so the array is well formed but its window is still refused with
    // E_NOTIMPL, as a null pointer is with E_POINTER.
    Window window({0, 1, 0, 1, 0});
    // A lock in mode 1 adds the lock flag 0x4 to the flags of the mode, so 0x40100 becomes
    // 0x40104; in mode 7 the lock repeats the plain 0x2. The torch power does not cause a record
    // when it is set. It goes to the driver by another way, where the lambda finds it, and is then
    // part of the record that switches the torch on or off.
    play(rig, {
        {get(Af::GetFocusMode), 1},
        {call(Af::SetFocusMode, 1)},
        {call(Af::SetFocusMode, 0), S_OK, {extended(kFocus, 0x40001)}},
        {call(Af::SetFocusMode, 7), S_OK, {extended(kFocus, 0x2)}},
        {call(Af::SetFocusLock, 1), S_OK, {extended(kFocus, 0x2)}},
        {get(Af::GetFocusLock), 1},
        {call(Af::SetFocusMode, 1), S_OK, {extended(kFocus, 0x40100)}},
        {call(Af::SetFocusLock, 0), S_OK, {extended(kFocus, 0x40100)}},
        {call(Af::SetFocusLock, 1), S_OK, {extended(kFocus, 0x40104)}},
        {call(Af::SetFocusMode, 4), E_FAIL},
        {call(Af::SetFocusMode, 8), E_INVALIDARG},
        {call(Af::StartFocus, nullptr, nullptr), E_FAIL}, // no stream runs
        {call(Af::CancelFocus, 0)},
        {call(Af::SetFocusWindow, nullptr), E_POINTER},
        {call(Af::SetFocusWindow, window.array()), E_NOTIMPL},
        {call(Af::ReservedAf1, 0), E_NOTIMPL},

        {get(Light::GetFlashMode), 1},
        {call(Light::SetFlashMode, 1)},
        {call(Light::SetFlashMode, 0), S_OK, {extended(kFlash, kFlashAuto)}},
        {call(Light::SetFlashMode, 2), S_OK, {extended(kFlash, kFlashOn)}},
        {call(Light::SetFlashMode, 3), E_INVALIDARG},
        {get(Light::GetFlashMode), 2},
        {call(Light::SetFlashMode, 1), S_OK, {extended(kFlash, kFlashOff)}},
        {get(Light::GetTorchPower), 32},
        {call(Light::SetTorchPower, 70)},
        {[](CameraRig& camera) { return camera.driver().imaging.torchPower; }, 70},
        {call(Light::SetTorch, 1), S_OK, {extended(kTorch, 2, 70)}},
        {get(Light::GetTorch), 1},
        {call(Light::SetTorch, 0), S_OK, {extended(kTorch, 0, 70)}},
    });
}

// Needs a running preview, and starts one in its first row. It therefore has to come after the
// focus calls that expect a failure for want of a stream.
void hostWindowCalls(CameraRig& rig)
{
    // On a picture of 160 by 120, a right edge of 160 is still inside and 161 is not. The other
    // arrays each break one rule: a negative edge, four elements instead of five, elements of two
    // bytes, or two dimensions.
    Window inside({10, 160, 20, 120, 0});
    Window beyond({10, 161, 20, 120, 0});
    Window negative({-1, 160, 20, 120, 0});
    Window tooShort({10, 160, 20, 120});
    Window halfWords({10, 160, 20, 120, 0}, 2);
    const TwoRows twoRows;
    // Filled with nines to show which elements the getter writes.
    Window answer({9, 9, 9, 9, 9});
    // A window can be set only in metering mode 1, so the same valid window fails before the
    // change of mode and succeeds after it. The refused windows must not replace it, which the
    // check after the table confirms.
    play(rig, {
        {start(sim::StreamMode::Preview)},
        {call(Ae::SetExposureWindow, inside.array()), E_FAIL},
        {call(Ae::SetMeteringMode, 1)},
        {call(Ae::SetMeteringMode, 3), E_INVALIDARG},
        {get(Ae::GetMeteringMode), 1},
        {call(Ae::SetExposureWindow, inside.array())},
        {call(Ae::SetExposureWindow, beyond.array()), E_INVALIDARG},
        {call(Ae::SetExposureWindow, negative.array()), E_INVALIDARG},
        {call(Ae::SetExposureWindow, tooShort.array()), E_INVALIDARG},
        {call(Ae::SetExposureWindow, halfWords.array()), E_INVALIDARG},
        {call(Ae::SetExposureWindow, twoRows.array()), E_INVALIDARG},
        {call(Ae::SetExposureWindow, nullptr), E_POINTER},
        {call(Ae::GetExposureWindow, tooShort.array()), E_INVALIDARG},
        {call(Ae::GetExposureWindow, twoRows.array()), E_INVALIDARG},
        {call(Af::SetFocusWindow, twoRows.array()), E_INVALIDARG},
        {call(Ae::GetExposureWindow, answer.array())},
        {call(Af::StartFocus, nullptr, nullptr)},
    });
    // Only the four edges are written back; the fifth element keeps its 9.
    EXPECT_EQ(answer.elements, (std::vector{10, 160, 20, 120, 9}));
}

// The tables share one rig and rely on this order, since each goes on from the state that the one
// before has left. The check before them shows that opening the camera sends no record of its own.
TEST(HostCamera, InterfaceCallsKeepTheDriverInStep)
{
    CameraRig rig(smallCamera());
    EXPECT_EQ(rig.driver().returned(), std::vector<Record>());
    hostExposureCalls(rig);
    rangesAreTheSameForEveryCamera(rig);
    hostWhiteBalanceCalls(rig);
    hostFocusAndFlashCalls(rig);
    hostWindowCalls(rig);
}

// Here the changes come from the driver's side, and the getters show what became of them. The
// records are the answers, which also keep the standard control and the extended one in step.
void exposureRequests(CameraRig& rig)
{
    // A request for the exposure time is answered by this completion and by the matching standard
    // value.
    const Record done = completion(Done::Exposure);
    // 333'333 units are 1/30 s, whose logarithm of -4.9 is rounded to -5. A time of 0 gives -23,
    // as a single unit of 100 ns would. The ISO decides part of the mode: while it is manual, an
    // automatic time still leaves kManualIso. The standard control makes the ISO manual as well,
    // so both are sent back, with 625'000 units for 1/16 s. An ISO flag without a known speed
    // changes nothing, a compensation of -13 sixths is cut to -2, and the unknown power line value
    // 5 becomes automatic.
    play(rig, {
        {send(extended(kExposure, kManual, 333'333)), S_OK, {done, exposureValue(-5, kManual)}},
        {get(Ae::GetExposureMode), kManualTime},
        {send(extended(kIso, kIso800))},
        {send(extended(kIso, 0x4))},
        {get(Ae::GetExposureParameter, kIsoParameter), 800},
        {get(Ae::GetExposureMode), kAllManual},
        {send(extended(kExposure, kManual, 0)), S_OK, {done, exposureValue(-23, kManual)}},
        {send(extended(kExposure, kManual, 100'000)), S_OK, {done, exposureValue(-7, kManual)}},
        {send(extended(kExposure, kAuto)), S_OK, {done, exposureValue(-7, kManual)}}, // the ISO is still manual
        {get(Ae::GetExposureMode), kManualIso},
        {send(extended(kIso, kAuto))},
        {get(Ae::GetExposureMode), kAllAuto},
        {send(extended(kExposure, kLock)), S_OK, {done, exposureValue(-7, kAuto)}},
        {get(Ae::GetAeLock), 1},
        {send(extended(kExposure, kAuto)), S_OK, {done, exposureValue(-7, kAuto)}},
        {get(Ae::GetAeLock), 0},
        {send(exposureValue(-4, kManual)), S_OK, {extended(kIso, kIso200), extended(kExposure, kManual, 625'000)}},
        {get(Ae::GetExposureMode), kAllManual},
        {send(changeOf(sim::notify::kCameraControl, exposureValue(0, kAuto))), S_OK,
         {extended(kExposure, kAuto, 625'000)}},

        {send(extended(kEv, 0, 3))},
        {get(Ae::GetEvCompensation), bitsOf(0.5f)},
        {send(extended(kEv, 0, -13))},
        {get(Ae::GetEvCompensation), bitsOf(-2)},
        {send(procAmp(kPowerLine, 1))},
        {get(Ae::GetFlickerMode), 1},
        {send(procAmp(kPowerLine, 5))},
        {get(Ae::GetFlickerMode), 3},
        {send(changeOf(sim::notify::kProcAmp, procAmp(kBacklight, 5)))},
        {send(value(set::kAeTarget, 3))},
        {get(Ae::GetBacklightCompensation), 1},
        {send(value(set::kAeTarget, 1))},
        {get(Ae::GetBacklightCompensation), 0},
    });
}

void otherRequests(CameraRig& rig)
{
    // The answer holds only the first two words, although the request below carries a third.
    const Record photoSequence(set::kVideoControl, 3, {2, 0x100});
    // Values outside the limits are corrected and not refused: 2000 K becomes 2700, and the
    // unknown preset 7 leads to automatic white balance. Focus requests through the extended
    // control get a completion, except for the one that only releases the lock. The torch power of
    // 55 set here stays with the camera and shows up again in requestsInAStream. The last rows
    // hold requests that need no answer, which the empty lists make sure of.
    play(rig, {
        {send(extended(kWhiteBalance, kManual, 2000, kKelvin))},
        {get(Awb::GetAwbMode), 5},
        {get(Awb::GetColorTemperature), 2700},
        {send(extended(kWhiteBalance, kManual, 0, kPreset, 5))},
        {get(Awb::GetAwbMode), 1},
        {send(procAmp(kStandardWhiteBalance, 4200))},
        {get(Awb::GetColorTemperature), 4200},
        {send(extended(kWhiteBalance, kManual, 0, kPreset, 7))},
        {get(Awb::GetAwbMode), 0},

        {send(extended(kFocus, 0x10001)), S_OK, {completion(Done::Focus)}},
        {get(Af::GetFocusMode), 3},
        {send(extended(kFocus, 0x40101)), S_OK, {completion(Done::Focus)}},
        {get(Af::GetFocusMode), 0},
        {send(extended(kFocus, 0x180100 | kLock)), S_OK, {completion(Done::Focus)}},
        {get(Af::GetFocusMode), 6},
        {get(Af::GetFocusLock), 1},
        {send(extended(kFocus, 1ULL << 63))},
        {get(Af::GetFocusLock), 0},
        {send(cameraControl(kStandardFocus, 300))},
        {get(Af::GetFocusMode), 7},

        {send(extended(kFlash, kFlashOn | kFlashAuto))},
        {send(extended(kFlash, kSingleFlash))},
        {get(Light::GetFlashMode), 2},
        {send(extended(kFlash, kFlashOff))},
        {send(extended(kTorch, 1))},
        {get(Light::GetTorch), 1},
        {send(extended(kTorch, 2, 55))},
        {get(Light::GetTorchPower), 55},
        {call(Light::SetTorch, 1)}, // the driver's automatic torch stays
        {get(Light::GetTorch), 0},
        {send(extended(kTorch, 0))},

        {send(value(set::kJpegQuality, 2))},
        {get(Control::GetJpegQuality), 2},
        {send(value(set::kColourEffect, 3))},
        {get(Control::GetColorFX), 0},
        {send(extended(10, kAuto))},
        {send(value(set::kShading, 1))},
        {send(Record(set::kVideoControl, 2, {2, 8}))},
        {send(Record(set::kVideoControl, 3, {2, 1}))},
        {send(Record(set::kVideoControl, 3, {2, 0x100, 77})), S_OK, {photoSequence}},
    });
}

void anUnknownNotificationEndsTheDrain(CameraRig& rig)
{
    // Puts the notification into the queue without more; it is taken out when the next send wakes
    // the plug-in.
    const auto postUnknown = [](CameraRig& camera) {
        return camera.driver().queues.post(sim::Notification(GUID{})), S_OK;
    };
    // The unknown notification comes first and stops the reading, so the flicker change behind it
    // stays in the queue and the mode is still the 3 of the earlier requests. The next
    // notification causes another round, which finds the change and applies it.
    play(rig, {
        {postUnknown},
        {send(changeOf(sim::notify::kProcAmp, procAmp(kPowerLine, 2)))},
        {get(Ae::GetFlickerMode), 3},
        {send(sim::Notification(sim::notify::kStop))},
        {get(Ae::GetFlickerMode), 2},
    });
}

void aShortRecordEndsTheDrain(CameraRig& rig)
{
    // Starts from flicker mode 2, left by the previous table. A request or notification with too
    // small a length must not be applied, so the getter gives the old mode. The same change sent
    // whole then works, which shows that the reading goes on after such a record.
    play(rig, {
        {cutShort(sim::Op::NextRequest, 207, send(procAmp(kPowerLine, 1)))},
        {get(Ae::GetFlickerMode), 2},
        {send(procAmp(kPowerLine, 1))},
        {get(Ae::GetFlickerMode), 1},
        {cutShort(sim::Op::NextNotification, 159, send(changeOf(sim::notify::kProcAmp, procAmp(kPowerLine, 0))))},
        {get(Ae::GetFlickerMode), 1},
        {send(changeOf(sim::notify::kProcAmp, procAmp(kPowerLine, 0)))},
        {get(Ae::GetFlickerMode), 0},
    });
}

void requestsInAStream(CameraRig& rig)
{
    // The region lies within the picture of 160 by 120 and asks for both focus and exposure.
    const Record spot = region({40, 30, 120, 90}, kRegionFocus | kRegionExposure);
    const auto step = [](CameraRig& camera) { return camera.step(), S_OK; };
    // A region takes the exposure back to automatic and selects metering mode 1 and focus mode 4;
    // an empty one undoes these two modes. Going to a still stream and back also drops the region,
    // and the driver is told. From the trigger of a still with flash until the capture
    // notification, a new region has no effect, and the torch and a focus run are refused.
    // Afterwards the torch works again, with the power of 55 set in the earlier table.
    play(rig, {
        // At a manual temperature, frames bring no news of the estimate.
        {send(extended(kWhiteBalance, kManual, 5000, kKelvin))},
        {start(sim::StreamMode::Preview)},
        {send(extended(kExposure, kManual, 100'000)), S_OK, {completion(Done::Exposure), exposureValue(-7, kManual)}},
        {send(spot), S_OK, {extended(kExposure, kAuto), exposureValue(-7, kAuto), extended(kIso, kAuto)}},
        {get(Ae::GetMeteringMode), 1},
        {get(Af::GetFocusMode), 4},
        {send(region({}, 0))},
        {get(Ae::GetMeteringMode), 0},
        {get(Af::GetFocusMode), 0},
        {step, S_OK, {Record(set::kCompletion, 0, {0, 0, 0, 0, 6500, 0, 8})}},

        {send(extended(kFocus, kManual, 400)), S_OK, {completion(Done::Focus)}},
        {step},
        {[](CameraRig& camera) { return camera.camera().lens.position; }, 400},

        {send(spot)},
        {start(sim::StreamMode::Still)},
        {start(sim::StreamMode::Preview), S_OK, {region({}, 0)}},
        {get(Ae::GetMeteringMode), 0},
        {send(extended(kExposure, kAuto)), S_OK, {exposureValue(-7, kAuto)}},
        {send(extended(kFocus, kFocusContinuously))},

        {send(extended(kFlash, kFlashOn))},
        {send(stillTrigger())},
        {send(spot)},
        {get(Ae::GetMeteringMode), 0},
        {call(Light::SetTorch, 1), E_FAIL},
        {call(Af::StartFocus, nullptr, nullptr), E_FAIL},
        {send(sim::Notification(sim::notify::kCapture, 0))},
        {call(Light::SetTorch, 1), S_OK, {extended(kTorch, 2, 55)}},
    });
}

// The order is part of the test: the drains begin with the flicker mode that the requests before
// them have set, and the stream comes last because the other tables run without one.
TEST(HostCamera, RequestsAreAppliedAndAnswered)
{
    CameraRig rig(smallCamera());
    exposureRequests(rig);
    otherRequests(rig);
    anUnknownNotificationEndsTheDrain(rig);
    aShortRecordEndsTheDrain(rig);
    requestsInAStream(rig);
}

// A scene sets several controls at once, but apart from the focus only those that differ from the
// present state are sent.
TEST(HostCamera, ScenesArePresets)
{
    // The two records have the same value and differ in their flag alone: manual 0 turns the
    // flicker correction off, and the other leaves the choice to the camera.
    const Record flickerOff = procAmp(kPowerLine, 0, kManual);
    const Record flickerAuto = procAmp(kPowerLine, 0, kAuto);
    const auto scene = [](int number) { return call(Control::SetSceneMode, number); };
    CameraRig rig(smallCamera());
    // The effect and the ISO are set first so that the scene has something to clear. Choosing
    // macro twice sends only the focus the second time, while a new scene closes its list with the
    // scene record. Sunset brings no white balance record, as its mode has no preset. Fireworks is
    // refused, yet it clears the backlight compensation while the scene getter still names the
    // last accepted one. A scene that the driver requests is not reported back to it, but HDR ends
    // a scene and reports 0.
    play(rig, {
        {call(Control::SetColorFX, COLORFX_Mono)},
        {call(Control::SetColorFX, 9), E_INVALIDARG},
        {get(Control::GetColorFX), COLORFX_Mono},
        {send(extended(kIso, kIso100))},
        {scene(SCENE_MODE_MACRO), S_OK,
         {extended(kFocus, 0x10001), extended(kFlash, kFlashAuto), extended(kExposure, kAuto), exposureValue(-5, kAuto),
          extended(kIso, kAuto), extended(kScene, 0x1)}},
        {get(Control::GetColorFX), COLORFX_None},
        {get(Ae::GetMeteringMode), 2},
        {scene(SCENE_MODE_MACRO), S_OK, {extended(kFocus, 0x10001)}},
        {scene(SCENE_MODE_PORTRAIT), S_OK, {extended(kFocus, 0x20001), extended(kScene, 0x2)}},
        {scene(SCENE_MODE_SPORTS), S_OK,
         {extended(kFocus, 0x20001), flickerOff, extended(kFlash, kFlashOff), extended(kScene, 0x4)}},
        {get(Ae::GetMeteringMode), 0},
        {scene(SCENE_MODE_LANDSCAPE), S_OK, {extended(kFocus, 0x80100), extended(kScene, 0x100)}},
        {scene(SCENE_MODE_NIGHT), S_OK, {extended(kFocus, 0x100100), extended(kScene, 0x10)}},
        {scene(SCENE_MODE_NIGHT_PORTRAIT), S_OK,
         {extended(kFocus, 0x20001), extended(kFlash, kFlashOn), extended(kScene, 0x200)}},
        {scene(SCENE_MODE_SUNSET), S_OK,
         {extended(kFocus, 0x80100), extended(kFlash, kFlashAuto), extended(kScene, 0x40)}},
        {get(Awb::GetAwbMode), 8},
        {scene(SCENE_MODE_CANDLELIGHT), S_OK,
         {extended(kFocus, 0x40001), extended(kWhiteBalance, kManual, 0, kPreset, 6), extended(kFlash, kFlashOff),
          extended(kScene, 0x80)}},
        {scene(SCENE_MODE_BACKLIT), S_OK,
         {extended(kFocus, 0x40001), extended(kWhiteBalance, kAuto), flickerAuto, extended(kFlash, kFlashAuto),
          extended(kScene, 0x400)}},
        {get(Ae::GetBacklightCompensation), 1},
        {scene(SCENE_MODE_FIREWORKS), E_NOTIMPL},
        {get(Ae::GetBacklightCompensation), 0},
        {scene(11), E_INVALIDARG},
        {get(Control::GetSceneMode), SCENE_MODE_BACKLIT},

        {send(extended(kScene, 0x8)), S_OK, {extended(kFocus, 0x40001)}},
        {get(Control::GetSceneMode), SCENE_MODE_AUTO},
        {send(extended(kScene, 0x2)), S_OK, {extended(kFocus, 0x20001)}},
        {send(value(set::kHdr, 1)), S_OK,
         {extended(kFocus, 0x40001), extended(kScene, 0), extended(kFlash, kFlashOff)}},
    });
}

TEST(HostCamera, TheSettingsRecordIsAppliedAtStartAndOnRequest)
{
    // Settings that are all valid and differ from the defaults, so the getters can show that each
    // was taken over.
    const sim::Settings manual{.sceneFlags = 0x10,
                               .jpegQuality = 1,
                               .exposureFlags = kManual,
                               .flickerMode = 1,
                               .evSixths = -3,
                               .exposureValue = -7,
                               .isoFlags = kIso400,
                               .targetMode = 2,
                               .focusFlags = 0x20001,
                               .whiteBalanceFlags = kManual,
                               .whiteBalanceKind = kKelvin,
                               .kelvin = 3400,
                               .flashFlags = kFlashAuto};
    // Mixes values out of range with valid ones, to show that a wrong value does not spoil the
    // rest of the record.
    const sim::Settings absurd{.sceneFlags = 0x8,
                               .flickerMode = 99,
                               .evSixths = 600,
                               .backlightCompensation = 1,
                               .isoFlags = 0x1000,
                               .whiteBalanceFlags = kManual,
                               .whiteBalancePreset = 4,
                               .flashFlags = 0x2};
    CameraRig rig(smallCamera({.settings = manual}));
    // Settings read on opening come from the driver, so they are applied without sending any of
    // them back.
    EXPECT_EQ(rig.driver().returned(), std::vector<Record>());
    // The first request has flags that do not ask for a new read, so the getters still give the
    // first settings: -3 sixths are -0.5, and target mode 2 counts as backlight compensation.
    // After the real read, 600 sixths are cut to 2, flicker mode 99 becomes automatic, and the ISO
    // flag without a speed leaves the exposure automatic. Preset 4 is valid and gives mode 3.
    play(rig, {
        {rereadSettings(absurd, 3)},
        {get(Control::GetSceneMode), SCENE_MODE_NIGHT},
        {get(Control::GetJpegQuality), 1},
        {get(Ae::GetExposureMode), kAllManual},
        {get(Ae::GetExposureParameter, kTimeParameter), -7},
        {get(Ae::GetExposureParameter, kIsoParameter), 400},
        {get(Ae::GetFlickerMode), 1},
        {get(Ae::GetEvCompensation), bitsOf(-0.5f)},
        {get(Ae::GetBacklightCompensation), 1},
        {get(Af::GetFocusMode), 5},
        {get(Awb::GetAwbMode), 5},
        {get(Awb::GetColorTemperature), 3400},
        {get(Light::GetFlashMode), 0},

        {rereadSettings(absurd), S_OK, {procAmp(kBacklight, 1, 0)}},
        {get(Control::GetSceneMode), SCENE_MODE_AUTO},
        {get(Ae::GetExposureMode), kAllAuto},
        {get(Ae::GetFlickerMode), 3},
        {get(Ae::GetEvCompensation), bitsOf(2)},
        {get(Awb::GetAwbMode), 3},
        {get(Light::GetFlashMode), 0},
    });
}

TEST(HostCamera, WithoutMotorAndFlashTheirControlsFail)
{
    // Takes away the flash and the focus motor together; the rows then treat the two interfaces
    // separately.
    sim::RigSetup setup = smallCamera({.flashCapability = 0});
    setup.fixedFocus = true;
    CameraRig rig(setup);
    // The missing part is mostly reported before the arguments are looked at, so a null pointer
    // gives E_FAIL; GetFocusMode is the exception and gives E_POINTER. A focus request from the
    // driver causes no failure here and gets no completion either.
    play(rig, {
        {call(Af::SetFocusMode, 0), E_FAIL},
        {get(Af::GetFocusMode), E_FAIL},
        {call(Af::GetFocusMode, nullptr), E_POINTER},
        {call(Af::CancelFocus, 0), E_FAIL},
        {call(Af::GetFocusLock, nullptr), E_FAIL},
        {call(Af::SetFocusWindow, nullptr), E_FAIL},
        {call(Af::ReservedAf1, 0), E_FAIL},
        {send(extended(kFocus, kFocusOnce))},
        {call(Light::SetFlashMode, 0), E_FAIL},
        {get(Light::GetFlashMode), E_FAIL},
        {call(Light::SetTorch, 1), E_FAIL},
        {get(Light::GetTorch), E_FAIL},
        {call(Light::SetTorchPower, 1), E_FAIL},
        {get(Light::GetTorchPower), E_FAIL},
    });
}

// ---- A camera with its own ISP: every get asks the driver

void forwardedExposureCalls(CameraRig& rig)
{
    // The questions that recur in the rows. They stand in the expected lists because the plug-in
    // reads the state from the camera before it acts.
    const Record askTime = ask(kExposure);
    const Record askIso = ask(kIso);
    const Record askValue = ask(kStandardExposure, set::kCameraControl);
    // A setter first asks for the time to see the lock, which is why a locked call stops after
    // that one question. It then asks for ISO and time to learn the mode, and a new mode asks for
    // both values as well. An ISO set in automatic mode returns S_OK, but no value is sent. The
    // lock getter gives the flag itself, 4, where a host camera gives 1. Locking keeps the
    // camera's own time of 12'345 units instead of rounding it. NaN is refused before any
    // question.
    play(rig, {
        {get(Ae::GetExposureMode), kAllAuto, {askIso, askTime}},
        {get(Ae::GetExposureParameter, kTimeParameter), -5, {askValue}},
        {get(Ae::GetExposureParameter, kIsoParameter), 0, {askIso}},
        {call(Ae::SetExposureMode, kAllAuto), S_OK, {askTime, askIso, askTime}},
        {call(Ae::SetExposureParameter, kIsoParameter, 400), S_OK, {askTime, askIso, askTime}},
        {call(Ae::SetExposureMode, kAllManual), S_OK,
         {askTime, askIso, askTime, askValue, askIso, extended(kExposure, kManual, 315'000), exposureValue(-5, kManual),
          extended(kIso, kIso200)}},
        {call(Ae::SetExposureParameter, kTimeParameter, -11), S_OK,
         {askTime, askIso, askTime, extended(kExposure, kManual, 5000), exposureValue(-11, kManual)}},
        {call(Ae::SetExposureParameter, kIsoParameter, 800), S_OK, {askTime, askIso, askTime, extended(kIso, kIso800)}},
        {call(Ae::SetExposureParameter, kIsoParameter, 3200), E_INVALIDARG, {askTime, askIso, askTime}},
        {call(Ae::SetExposureMode, kManualIso), S_OK,
         {askTime, askIso, askTime, askValue, askIso, extended(kExposure, kAuto), exposureValue(-11, kAuto),
          extended(kIso, kIso800)}},
        {get(Ae::GetExposureMode), kManualIso, {askIso, askTime}},
        {get(Ae::GetExposureParameter, kIsoParameter), 800, {askIso}},
        {refusingNextRecord(get(Ae::GetExposureParameter, kIsoParameter)), sim::kDeviceFailure},

        {cameraHas(extended(kExposure, kManual, 12'345))},
        {call(Ae::SetAeLock, 0), S_OK, {askTime}},
        {call(Ae::SetAeLock, 1), S_OK, {askTime, extended(kExposure, kManual | kLock, 12'345)}},
        {get(Ae::GetAeLock), 4, {askTime}},
        {call(Ae::SetExposureMode, kAllAuto), E_FAIL, {askTime}},
        {call(Ae::SetExposureParameter, kTimeParameter, -5), E_FAIL, {askTime}},
        {call(Ae::SetAeLock, 0), S_OK, {askTime, extended(kExposure, kManual, 12'345)}},

        {call(Ae::SetEvCompensation, -0.5f), S_OK, {ask(kEv), extended(kEv, 0, -3)}},
        {call(Ae::SetEvCompensation, -0.5f), S_OK, {ask(kEv)}},
        {call(Ae::SetEvCompensation, kNan), E_INVALIDARG},
        {get(Ae::GetEvCompensation), bitsOf(-0.5f), {ask(kEv)}},
        {get(Ae::GetFlickerMode), 3, {ask(kPowerLine, set::kProcAmp)}},
        {call(Ae::SetFlickerMode, 1), S_OK, {procAmp(kPowerLine, 1, kManual)}},
        {call(Ae::SetFlickerMode, 4), E_INVALIDARG},
        {call(Ae::SetBacklightCompensation, 1), S_OK, {procAmp(kBacklight, 1, 0)}},
        {get(Ae::GetBacklightCompensation), 1, {ask(kBacklight, set::kProcAmp)}},
    });
}

void forwardedWhiteBalanceAndScenes(CameraRig& rig)
{
    // The one question from which mode, temperature, preset and lock are all read.
    const Record askWhite = ask(kWhiteBalance);
    // Unlike on a host camera, a temperature set in automatic mode is not remembered, so mode 5
    // begins with 2700 and not 5000. Reading it in automatic mode returns S_OK and writes nothing.
    // The lock keeps the manual flag and the preset in its record, and a change of mode under it
    // is passed over with S_OK. The candlelight scene expects the exposure value of -11 that
    // forwardedExposureCalls has left in the camera.
    play(rig, {
        {get(Awb::GetAwbMode), 0, {askWhite}},
        {call(Awb::SetColorTemperature, 5000), S_OK, {askWhite}},
        {get(Awb::GetColorTemperature), kUnwritten, {askWhite}},
        {call(Awb::SetAwbMode, 5), S_OK, {askWhite, askWhite, extended(kWhiteBalance, kManual, 2700, kKelvin)}},
        {call(Awb::SetColorTemperature, 5000), S_OK, {askWhite, extended(kWhiteBalance, kManual, 5000, kKelvin)}},
        {call(Awb::SetColorTemperature, 9001), E_INVALIDARG},
        {get(Awb::GetColorTemperature), 5000, {askWhite}},
        {call(Awb::SetAwbMode, 3), S_OK, {askWhite, extended(kWhiteBalance, kManual, 0, kPreset, 4)}},
        {call(Awb::SetAwbLock, 1), S_OK, {askWhite, extended(kWhiteBalance, kManual | kLock, 0, kPreset, 4)}},
        {get(Awb::GetAwbLock), 4, {askWhite}},
        {call(Awb::SetAwbMode, 0), S_OK, {askWhite}},
        {get(Awb::GetAwbMode), 3, {askWhite}},
        {call(Awb::SetAwbLock, 0), S_OK, {askWhite, extended(kWhiteBalance, kManual, 0, kPreset, 4)}},

        {call(Control::SetSceneMode, SCENE_MODE_CANDLELIGHT), S_OK,
         {askWhite, extended(kWhiteBalance, kManual, 0, kPreset, 6), procAmp(kPowerLine, 0, kManual), ask(kExposure),
          ask(kIso), ask(kExposure), ask(kStandardExposure, set::kCameraControl), ask(kIso), extended(kExposure, kAuto),
          exposureValue(-11, kAuto), extended(kIso, kAuto), extended(kScene, 0x80)}},
        {call(Control::SetSceneMode, SCENE_MODE_FIREWORKS), E_NOTIMPL},
        {call(Control::SetSceneMode, 11), E_INVALIDARG},
    });
}

void refusedCalls(CameraRig& rig)
{
    const auto lastErrorOf = [](const Action& action) {
        // The last error is set to 0 first, so that a value from an earlier call cannot be
        // mistaken for the result of this one. The HRESULT of the action is dropped in favour of
        // it.
        return [=](CameraRig& camera) { return SetLastError(0), action(camera), GetLastError(); };
    };
    std::array<std::uint32_t, 2> buffer{};
    // The kinds of refusal differ, and callers can see the difference: not supported, not
    // implemented, a plain failure, or S_OK without any effect, as for the exposure windows even
    // with a null pointer. No row may cause a record, so a refused call must not reach the driver.
    play(rig, {
        {get(Ae::GetMeteringMode), kNotSupported},
        {call(Ae::SetMeteringMode, 0), kNotSupported},
        {call(Ae::SetExposureWindow, nullptr)},
        {call(Ae::GetExposureWindow, nullptr)},
        {call(Ae::ReservedAe1, 1, 2, 3), E_INVALIDARG},
        {call(Ae::ReservedAe2, &rig, &rig, &rig), E_NOTIMPL},
        {call(Awb::SetAwbOption, 0), E_NOTIMPL},
        {get(Awb::GetAwbOption), E_NOTIMPL},
        {call(Control::SetColorFX, 0), kNotSupported},

        {call(Af::SetFocusMode, 0), kNotSupported},
        {get(Af::GetFocusMode), kNotSupported},
        {call(Af::StartFocus, nullptr, nullptr), E_FAIL},
        {call(Af::CancelFocus, 0), E_FAIL},
        {call(Af::SetFocusLock, 1), kNotSupported},
        {get(Af::GetFocusLock), kNotSupported},
        {call(Af::SetFocusWindow, nullptr), E_NOTIMPL},
        {call(Af::ReservedAf1, 0), E_NOTIMPL},

        {call(Light::SetFlashMode, 0), kNotSupported},
        {get(Light::GetTorchPower), kNotSupported},
        {lastErrorOf(call(Light::SetTorch, 1)), ERROR_NOT_SUPPORTED},
        {call(Tool::Retune, nullptr, nullptr), kNotSupported},
        {lastErrorOf(call(Tool::SetSensorModeOverride, nullptr)), 0},
        {call(Tool::GetRawMakernote, buffer.data(), 640, 480), E_FAIL},
    });
}

TEST(CameraWithIsp, ForwardsWhatItCanAndRefusesTheRest)
{
    // The camera works without a tuning file here, since its 3A does not run on the host. The JPEG
    // quality is one setting that must still arrive from the driver's record.
    sim::RigSetup setup = smallCamera({.cameraType = 1, .settings = {.jpegQuality = 2}});
    setup.tuningFile.clear();
    CameraRig rig(setup);
    // The plug-in must not register for the driver's events with this camera.
    EXPECT_TRUE(rig.driver().calls(sim::Op::EnableEvent).empty());
    play(rig, {{get(Control::GetJpegQuality), 2}});
    // The exposure table has to run before the scenes, which expect the last exposure value that
    // it set.
    forwardedExposureCalls(rig);
    rangesAreTheSameForEveryCamera(rig);
    forwardedWhiteBalanceAndScenes(rig);
    refusedCalls(rig);
}

// clang-format on

} // namespace
} // namespace qv::test
