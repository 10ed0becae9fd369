// One pass of the 3A library as a function from plain data to plain data, so that a run can be kept in a file and
// repeated by another build.
#pragma once

#include <qv/aiq.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <memory>
#include <vector>

namespace qv::test {

/// An AE result without its pointers.
struct Exposure {
    qv_aiq_exposure values;
    qv_aiq_sensor_exposure registers;
    qv_aiq_flash_setting flash;
    std::int32_t distance;
};

/// All that the library is told about a frame. It is laid out alike in every build.
struct Inputs {
    static constexpr std::uint16_t kGridWidth = 40;
    static constexpr std::uint16_t kGridHeight = 30;
    static constexpr std::size_t kCells = std::size_t{kGridWidth} * kGridHeight;

    std::uint64_t timeUs;
    std::uint64_t lensMoveTimeUs;
    std::int32_t lensPosition;
    qv_aiq_frame_kind frameKind;
    float ev;
    std::int32_t faceCount;
    qv_face_record face;
    qv_aiq_sensor_timing timing;
    qv_aiq_sensor_crop crop;
    Exposure exposure;
    qv_aiq_awb_output whitePoint;
    std::uint32_t blockSize;
    std::array<qv_aiq_color_cell, kCells> colour;
    std::array<std::int32_t, kCells> focusA;
    std::array<std::int32_t, kCells> focusB;
};
static_assert(sizeof(Inputs) == 15840);

struct Decisions {
    Exposure exposure;
    std::uint32_t converged;
    std::int32_t brightness;
    std::uint32_t exposureFlags;
    std::uint32_t flickerMode;
    qv_aiq_af_output focus;
    qv_aiq_awb_output whitePoint;
    qv_aiq_scene scene;
    std::array<float, 9> colourMatrix;
    std::array<std::uint16_t, 4> blackLevels;
    float brightnessFactor;
    float meanLevel;
};
static_assert(sizeof(Decisions) == 168);

/// The tables among the decisions. One that the pass did not renew is empty.
struct Tables {
    std::vector<std::uint8_t> weights;
    std::vector<std::uint16_t> toneCurve;
    std::vector<std::uint16_t> gainCurve;
    std::vector<std::uint16_t> shading;
};

struct Pass {
    Decisions decisions{};
    Tables tables;
};

class Engine {
public:
    Engine(std::vector<std::uint8_t> tuning, std::vector<std::uint8_t> nvm);

    /// Throws when the library reports a failure.
    Pass run(Inputs inputs);

private:
    void setStatistics(Inputs& inputs);
    void runAe(const Inputs& inputs, Pass& pass);
    void runFocusAndWhiteBalance(const Inputs& inputs, Decisions& decisions);
    void runPicture(const Inputs& inputs, Pass& pass);

    std::unique_ptr<qv_aiq_context, void (*)(qv_aiq_context*)> aiq_{nullptr, qv_aiq_deinit};
};

/// The file holds the tuning, the NVM image, and then inputs and results frame by frame.
class Recording {
public:
    Recording(const char* path, std::ios::openmode mode)
        : file_(path, mode | std::ios::binary), writes_(mode & std::ios::out)
    {
    }

    /// Writes the values or reads them, as the file was opened. False when that failed.
    template <typename... Values>
    bool transfer(Values&... values)
    {
        (one(values), ...);
        return !file_.fail();
    }

private:
    void bytes(void* data, std::size_t size)
    {
        if (writes_)
            file_.write(static_cast<char*>(data), static_cast<std::streamsize>(size)).flush();
        else
            file_.read(static_cast<char*>(data), static_cast<std::streamsize>(size));
    }

    template <typename Plain>
    void one(Plain& value)
    {
        bytes(&value, sizeof value);
    }

    template <typename Plain>
    void one(std::vector<Plain>& values)
    {
        auto count = static_cast<std::uint32_t>(values.size());
        one(count);
        values.resize(count);
        bytes(values.data(), count * sizeof(Plain));
    }

    void one(Pass& pass)
    {
        transfer(pass.decisions, pass.tables.weights, pass.tables.toneCurve, pass.tables.gainCurve,
                 pass.tables.shading);
    }

    std::fstream file_;
    bool writes_;
};

inline constexpr int kRecordedFrames = 360;

} // namespace qv::test
