// The driver's hold on the hardware: sensor, lens, flash and ISP.
//
// Exposure and light that are sent after frame N hold for frame N + 3, or from a stream's first frame on when they
// come before it. The lens has moved by the next frame. The power of the light is noted, and has no effect.
#pragma once

#include "sim/camera/camera.h"
#include "sim/isp/isp.h"
#include "sim/windows/driver/stabilisation.h"

namespace sim {

enum class StreamMode : std::uint32_t {
    Preview,           ///< stills are taken in a stream of their own
    Still,             ///< no 3A runs
    Video,             ///< the only mode with stabilisation and zoom
    Continuous,        ///< every frame can be a still
    PreviewWithStills, ///< stills are taken in between
};

struct Stream {
    StreamMode mode = StreamMode::Preview;
    Size size; ///< of its frames; a rig fills in that of the pin
    Size grid{module::kGridWidth, module::kGridHeight};
    std::uint32_t frameRate = 30; ///< as it is announced; the sensor keeps its own
    bool recording = true;
    bool hdr = false;

    bool carriesStills() const { return mode == StreamMode::Continuous || mode == StreamMode::PreviewWithStills; }
};

class Imaging {
public:
    explicit Imaging(Scene scene) : camera(std::move(scene)) {}

    Camera camera;
    Isp isp;
    Stabilisation stabilisation;

    /// Returns the payload of the stream's notification.
    ByteVector start(const Stream& stream);
    void stop() { streaming_ = false; }
    bool isStreaming() const { return streaming_; }
    const Stream& stream() const { return stream_; }

    const Frame& expose();
    /// The last frame, as the ISP is programmed now.
    Nv12 picture();
    bool statisticsWereRead() const { return lastFrameRead_ == camera.frame().index; }
    /// Whether the plug-in has asked for a main flash that has not lit a frame yet.
    bool mainFlashIsDue() const;

    /// The latest parameter record, and what the ISP holds that took only the blocks marked as changed. Both have
    /// their marks and their first two words cleared.
    const ByteVector& lastUpload() const { return lastUpload_; }
    const ByteVector& mirror() const { return mirror_; }

    /// What came with the last exposure, in units of 100 ns.
    std::uint32_t announcedExposureTime = 0;
    /// Under-exposed, normal and over-exposed.
    std::optional<std::array<SensorRegisters, 3>> hdrExposures;
    std::int32_t strobePower = 0;
    std::int32_t torchPower = 0;

    HRESULT getSensorMode(Exchange& call);
    HRESULT readStatisticsInfo(Exchange& call);
    HRESULT readStatistics(Exchange& call);
    HRESULT setExposure(Exchange& call);
    HRESULT setHdrExposures(Exchange& call);
    HRESULT setLens(Exchange& call);
    HRESULT setLightMode(Exchange& call);
    /// 0 off, 1 strobe, 2 continuous.
    std::uint32_t lightMode() const { return static_cast<std::uint32_t>(lightMode_); }
    /// As an earlier user of the camera may have left it.
    void leaveLightOn() { lightMode_ = LightMode::Continuous; }
    HRESULT setLightPower(Exchange& call);
    HRESULT getFlashFrameTime(Exchange& call);
    HRESULT setShading(Exchange& call);
    HRESULT uploadParameters(Exchange& call);

private:
    enum class LightMode : std::uint32_t { Off, Strobe, Continuous };

    ByteVector statisticsInfo() const;
    Flash takeWantedLight();

    Stream stream_;
    RECT crop_{0, 0, module::kWidth, module::kHeight};
    bool streaming_ = false;
    bool awaitsFirstFrame_ = true;
    int lastFrameRead_ = -1;

    LightMode lightMode_ = LightMode::Off;
    Flash uploadedFlash_ = Flash::Off; ///< tells a pre-flash from the main flash
    bool strobeCharged_ = false;
    std::array<Flash, module::kExposureDelayFrames> lightPipeline_{};
    std::uint64_t flashFrameTime_ = 0;

    ByteVector lastUpload_;
    ByteVector mirror_ = ByteVector(Isp::kParameterRecordBytes);
};

} // namespace sim
