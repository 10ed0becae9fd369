// One call into the driver, as its parts see it, as the log keeps it, and as it can be made to go wrong.
#pragma once

#include "sim/windows/driver/protocol.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace sim {

/// Everything that the driver answers.
enum class Op {
    Unknown,
    // Start-up
    GetCameraType,
    GetSensor,
    SetConfigList,
    SetConfig,
    GetNvm,
    GetFlashInfo,
    GetSettings,
    SetHostKind,
    SetStreamConfig,
    EnableEvent,
    DisableEvent,
    // Queues and controls
    NextNotification,
    NextRequest,
    Complete,
    GetControl,
    SetControl,
    GetStabilisation,
    SetStabilisation,
    // Frames
    GetSensorMode,
    ReadStatistics,
    ReadStatisticsInfo,
    SetExposure,
    SetLens,
    SetLightMode,
    SetLightPower,
    SetShading,
    UploadParameters,
    ReadMotion,
    SetMotionFilters,
    SetMorphTable,
    // Stills
    GetFlashFrameTime,
    GetDownscale,
    GetRawDump,
    SetHdrExposures,
    HdrWantsInputs,
    HdrRegisterInputs,
    HdrObtainOutput,
    HdrReportResult,
    HdrEnd,
    // Acceleration
    AllocateBuffer,
    ReleaseBuffer,
    LoadProgram,
    BindBuffer,
    RunProgram,
    CloseChannel,
    OpenChannel,
    SetAccelerationValue,
};

const char* nameOf(Op op);

inline constexpr HRESULT kMoreData = static_cast<HRESULT>(0x800700EA);
inline constexpr HRESULT kNotFound = static_cast<HRESULT>(0x80070490);
/// What a call answers that is made to fail.
inline constexpr HRESULT kDeviceFailure = static_cast<HRESULT>(0x8007001F);

/// The buffers of a call that is under way. Whatever throws while serving it counts as the plug-in's violation.
struct Exchange {
    ByteSpan head;
    std::span<std::uint8_t> data;
    ULONG returned = 0;

    std::uint32_t word(std::size_t index) const { return valueAt(data, 4 * index); }
    /// Writes the answer over the start of the data, or reports kMoreData with the size that it needs.
    HRESULT answer(ByteSpan bytes);
    HRESULT answer(const ByteWriter& writer) { return answer(writer.bytes()); }
};

/// Throws when the plug-in has broken a rule of the protocol.
void require(bool condition, const char* rule);

struct Call {
    static constexpr std::size_t kKeptBytes = 256;

    Op op = Op::Unknown;
    ByteVector head;
    ByteVector data;      ///< as it was sent, up to kKeptBytes
    std::size_t size = 0; ///< of all the data
    int frame = -1;       ///< the index of the last frame before it
    HRESULT result = S_OK;
    std::chrono::nanoseconds realTime{}; ///< that the driver took to serve it
};

/// Holds the threads that come to it until it is opened.
class Gate {
public:
    void pass();
    /// Returns once a thread is held. Throws when none comes.
    void awaitCaller();
    void open();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool reached_ = false;
    bool open_ = false;
};

struct Fault {
    enum Kind {
        Fail,      ///< the call does nothing, except that what it gives back is gone all the same
        Short,     ///< it claims half of its answer, and leaves the rest unwritten
        Oversized, ///< it claims far more bytes than the buffer holds
        Random,    ///< its answer is noise
        Block,     ///< it waits at `gate`, and then goes on as usual
        Tamper,    ///< `tamper` may change the answer and the result
    };

    Kind kind = Fail;
    std::optional<Op> only; ///< other calls are not counted
    int nth = 1;            ///< from now, counting from 1
    int times = 1;
    std::shared_ptr<Gate> gate;
    std::function<void(Exchange&, HRESULT&)> tamper;
};

/// How long anything here waits for another thread before it throws.
inline constexpr std::chrono::seconds kPatience{60};

} // namespace sim
