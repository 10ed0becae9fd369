// The data that travels between the plug-in and the camera driver. Every number in it is the driver's word only:
// check it before it sizes, indexes or divides anything.
#pragma once

#include <qv/aiq.h>

#include <array>
#include <cstdint>

namespace qv::plugin {

// ---- Controls ----

/// The data of a standard video proc-amp or camera-control property.
struct ADVCI_CONTROL_PAYLOAD {
    static constexpr std::uint32_t kAuto = 1;
    static constexpr std::uint32_t kManual = 2;

    std::int32_t value = 0;
    std::uint32_t flags = 0;
    std::uint32_t capabilities = 0;
};
QV_PIN_SIZE(ADVCI_CONTROL_PAYLOAD, 12);

struct ADVCI_VIDEO_MODE_PAYLOAD {
    static constexpr std::uint32_t kTrigger = 0x8;
    static constexpr std::uint32_t kStartPhotoSequence = 0x100;

    std::uint32_t streamIndex = 0;
    std::uint32_t mode = 0;
};
QV_PIN_SIZE(ADVCI_VIDEO_MODE_PAYLOAD, 8);

/// The data of an extended camera control.
struct ADVCI_EXT_PAYLOAD {
    // The flags of exposure, white balance, focus and ISO.
    static constexpr std::uint64_t kAuto = 1;
    static constexpr std::uint64_t kManual = 2;
    static constexpr std::uint64_t kLock = 4;
    static constexpr std::uint64_t kCancel = 1ULL << 63;
    // The modes of a manual white balance.
    static constexpr std::uint32_t kTemperature = 1;
    static constexpr std::uint32_t kPreset = 2;

    std::uint64_t reservedHead = 0;
    std::uint64_t flags = 0;
    std::int32_t value = 0;
    std::uint32_t mode = 0;
    std::uint32_t preset = 0;
    std::uint32_t reservedTail = 0;

    bool has(std::uint64_t flag) const { return (flags & flag) != 0; }
    /// Scenes, focus modes and ISO values are told by the low word alone.
    std::uint32_t lowFlags() const { return static_cast<std::uint32_t>(flags); }
};
QV_PIN_SIZE(ADVCI_EXT_PAYLOAD, 32);
QV_PIN_OFFSET(ADVCI_EXT_PAYLOAD, value, 16);

struct ADVCI_REGION_PAYLOAD {
    static constexpr std::uint32_t kFocus = 0x100;
    static constexpr std::uint32_t kExposure = 0x200;

    qv_aiq_rect bounds{}; ///< pixels of the stream's frame; all 0 clears the region
    std::uint32_t lockFocus = 0;
    std::uint32_t lockExposure = 0;
    std::uint32_t reserved = 0;
    std::uint32_t kinds = 0;
};
QV_PIN_SIZE(ADVCI_REGION_PAYLOAD, 32);

/// A request carries the flags and the maximum; a result carries every field.
struct ADVCI_FACE_PAYLOAD {
    static constexpr std::uint32_t kSteer3A = 1;
    static constexpr std::uint32_t kReport = 2;
    static constexpr std::uint32_t kDraw = 4;
    static constexpr std::uint32_t kCapacity = 10;

    std::uint32_t flags = 0;
    std::int32_t count = 0;
    std::array<qv_aiq_rect, kCapacity> faces{};
    std::uint32_t maxFaces = 0;
};
QV_PIN_SIZE(ADVCI_FACE_PAYLOAD, 172);

struct ADVCI_HDR_SETTINGS {
    static constexpr std::uint32_t kOn = 1;
    static constexpr std::uint32_t kDump = 2;

    std::uint32_t flags = 0;
    std::uint32_t reserved[3] = {};
};
QV_PIN_SIZE(ADVCI_HDR_SETTINGS, 16);

/// Tells the driver which of its requests are done.
struct ADVCI_COMPLETION {
    std::uint32_t reservedHead[4] = {};
    std::uint32_t colorTemperature = 0; ///< kelvin
    std::uint32_t reservedMiddle = 0;
    std::uint32_t bits = 0;
    std::uint32_t reservedTail = 0;
};
QV_PIN_SIZE(ADVCI_COMPLETION, 32);
QV_PIN_OFFSET(ADVCI_COMPLETION, bits, 24);

/// What applications last set, as the driver keeps it.
struct ADVCI_SETTINGS_RECORD {
    std::uint32_t sceneFlags;
    std::uint32_t jpegQuality;
    std::int32_t brightness;
    std::int32_t contrast;
    std::int32_t hue;
    std::int32_t saturation; ///< 0..200
    std::uint32_t exposureFlags;
    std::int32_t flickerMode;
    std::int32_t evSixths;
    std::uint32_t backlightCompensation;
    std::int32_t exposureValue; ///< log2 of the seconds
    std::uint32_t exposureTime; ///< 100 ns
    std::uint32_t isoFlags;
    std::uint32_t targetMode;
    std::uint32_t focusFlags;
    std::uint32_t whiteBalanceFlags;
    std::uint32_t whiteBalanceMode;
    std::uint32_t colorTemperature;
    std::uint32_t whiteBalancePreset;
    std::uint32_t flashFlags;
    std::uint32_t reserved[4];
};
QV_PIN_SIZE(ADVCI_SETTINGS_RECORD, 96);
QV_PIN_OFFSET(ADVCI_SETTINGS_RECORD, flashFlags, 76);

// ---- Streams and statistics ----

struct ADVCI_SIZE {
    std::uint32_t width;
    std::uint32_t height;

    std::uint64_t area() const { return std::uint64_t{width} * height; }
    bool operator==(const ADVCI_SIZE&) const = default;
};

/// The grid of the stabilisation statistics.
struct ADVCI_DVS_GRID {
    std::uint32_t reserved;
    std::uint32_t width; ///< cells that carry data
    std::uint32_t storedWidth;
    std::uint32_t height;
    std::uint32_t storedHeight;
    std::uint32_t cellSize;
    std::uint32_t horizontalCoefficients;
    std::uint32_t verticalCoefficients;
};
QV_PIN_SIZE(ADVCI_DVS_GRID, 32);

struct ADVCI_STATISTICS_INFO {
    std::uint32_t reservedHead[2];
    std::array<std::uint32_t, 3> passedOn;
    ADVCI_SIZE grid;        ///< cells
    ADVCI_SIZE largestGrid; ///< what the statistics buffer must hold
    std::uint32_t blockSize;
    std::uint32_t blockShift;
    std::uint32_t bitDepth;
    ADVCI_DVS_GRID dvsGrid;
    std::uint32_t curveSizeSwitch;
    ADVCI_SIZE frame; ///< the pixels in which faces and regions are given
    std::uint32_t reservedMiddle[2];
    ADVCI_SIZE dvsEnvelope; ///< pixels
    ADVCI_SIZE dvsSource;
    ADVCI_SIZE dvsOutput;
};
QV_PIN_SIZE(ADVCI_STATISTICS_INFO, 124);
QV_PIN_OFFSET(ADVCI_STATISTICS_INFO, dvsGrid, 48);
QV_PIN_OFFSET(ADVCI_STATISTICS_INFO, frame, 84);

enum class StreamMode : std::uint32_t {
    Preview = 0,
    Still = 1, ///< the sensor is switched over for one picture; 3A does not run
    Video = 2,
    Continuous = 3,        ///< stills come from the running stream
    PreviewWithStills = 4, ///< the same, with ISP parameters of their own for each still
    None = 0xFFFFFFFF
};

struct ADVCI_STREAM_RECORD {
    std::uint32_t frameRate = 0;
    StreamMode mode = StreamMode::None;
    ADVCI_STATISTICS_INFO statistics{};
    std::uint32_t recording = 0;
    std::uint32_t hdrRequested = 0;
};
QV_PIN_SIZE(ADVCI_STREAM_RECORD, 140);

/// The head of one frame's statistics. The cells follow.
struct ADVCI_STATISTICS_BUFFER {
    std::uint32_t flashState;
    std::uint32_t reservedHead;
    std::uint64_t timeStamp;  ///< 100 ns, on the performance counter's axis
    std::uint32_t cellOffset; ///< from the start of the buffer
    std::uint32_t cellsAddress;
    std::uint32_t cellsEndAddress;
    std::uint32_t reservedTail;
};
QV_PIN_SIZE(ADVCI_STATISTICS_BUFFER, 32);

struct ADVCI_DVS_MORPH_RECORD {
    std::uint32_t frameTag;
    ADVCI_SIZE lumaGrid;
    ADVCI_SIZE chromaGrid;
    std::uint32_t reserved;
    std::int64_t lumaX; ///< addresses of the coordinate arrays, sign-extended
    std::int64_t lumaY;
    std::int64_t chromaX;
    std::int64_t chromaY;
};
QV_PIN_SIZE(ADVCI_DVS_MORPH_RECORD, 56);

// ---- The sensor and the flash ----

struct ADVCI_SENSOR_MODE {
    std::uint32_t pixelClockHz;
    std::uint16_t lineLength;
    std::uint16_t frameLength;
    std::uint16_t minFineIntegration;
    std::uint16_t fineIntegrationMargin;
    std::uint16_t minCoarseIntegration;
    std::uint16_t coarseIntegrationMargin;
    std::uint16_t firstColumn;
    std::uint16_t firstLine;
    std::uint16_t lastColumn; ///< inclusive
    std::uint16_t lastLine;
    std::uint16_t outputWidth;
    std::uint16_t outputHeight;
    std::uint8_t horizontalBinning;
    std::uint8_t verticalBinning;
    std::uint16_t windowWidth;
    std::uint16_t windowHeight;
    std::uint8_t reserved[6];
    std::uint32_t useWindow; ///< the frame is a window in the middle of the crop
};
QV_PIN_SIZE(ADVCI_SENSOR_MODE, 44);
QV_PIN_OFFSET(ADVCI_SENSOR_MODE, useWindow, 40);

struct ADVCI_SENSOR_EXPOSURE {
    qv_aiq_sensor_exposure registers{};
    std::uint8_t reserved[6] = {};
    std::uint32_t exposureTime = 0; ///< 100 ns
};
QV_PIN_SIZE(ADVCI_SENSOR_EXPOSURE, 20);

struct ADVCI_HDR_EXPOSURES {
    std::uint32_t count = 3;
    std::array<qv_aiq_sensor_exposure, 3> exposures{}; ///< darkest first
    std::uint8_t reserved[70] = {};
};
QV_PIN_SIZE(ADVCI_HDR_EXPOSURES, 104);

/// What the light itself does.
enum class LightMode : std::uint32_t { Off = 0, Strobe = 1, Continuous = 2 };

struct ADVCI_FLASH_MODE {
    static constexpr std::uint32_t kContinuousLight = 2;

    std::uint32_t capability = 0; ///< 0: there is no flash
    LightMode mode = LightMode::Off;
};
QV_PIN_SIZE(ADVCI_FLASH_MODE, 8);

/// Read for the camera's type, and written with two values from the tuning file.
struct ADVCI_CAMERA_CONFIG {
    std::uint32_t hasValues = 0;
    std::uint32_t cameraType = 0;
    std::array<std::int32_t, 2> values{};
    std::uint32_t reserved[2] = {};
};
QV_PIN_SIZE(ADVCI_CAMERA_CONFIG, 24);

/// Names the raw frame that the driver has just written to a file.
struct ADVCI_RAW_DUMP {
    std::uint32_t reservedHead;
    std::int32_t frameNumber;
    ADVCI_SIZE size;
    std::uint32_t tag;
    std::uint32_t reservedMiddle;
    std::int64_t stamp;
};
QV_PIN_SIZE(ADVCI_RAW_DUMP, 32);

} // namespace qv::plugin
