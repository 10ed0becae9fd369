// The 3A library in closed loop with the simulated camera.
//
//     Rig rig(sim::Scene::chart());
//     rig.runAe();                       // the first exposure
//     for (int i = 0; i < 40; ++i) {
//         rig.expose();                  // a frame, and its statistics to the library
//         rig.runAe();                   // each run sends its result to the camera
//         rig.runAwb();
//     }
//
// Until AE has run, a frame is reported with whatever the test put into camera.sensor and camera.flash.
#pragma once

#include "sim/camera/camera.h"
#include "sim/tuning/sample_tuning.h"

#include <qv/aiq.h>
#include <qv/cmc.h>
#include <qv/mkn.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv::test {

inline constexpr qv_aiq_sensor_timing kSensorTiming{sim::module::kPixelClockMhz,    sim::module::kLineLengthPixels,
                                                    sim::module::kFrameLengthLines, sim::module::kVerticalBlankingLines,
                                                    sim::module::kMinFinePixels,    sim::module::kFineMarginPixels,
                                                    sim::module::kMinCoarseLines,   sim::module::kCoarseMarginLines};

inline constexpr qv_aiq_sensor_crop kFullCrop{0, 0, sim::module::kWidth, sim::module::kHeight, 1, 1, 1, 1};

struct RigSetup {
    sim::Tuning tuning = sim::sampleTuning();
    std::vector<std::uint8_t> nvm{};
    std::vector<std::uint8_t> aiqd{};
    std::uint32_t maxGridWidth = 150;
    std::uint32_t maxGridHeight = 150;
    std::uint64_t seed = 1;
};

/// A copy of an AE result that outlives the next run.
struct AeSnapshot {
    qv_aiq_exposure exposure{};
    qv_aiq_sensor_exposure registers{};
    qv_aiq_flash_setting flash{};
    std::int32_t distance = 0;
    std::uint16_t mapWidth = 0;
    std::uint16_t mapHeight = 0;
    std::array<std::uint8_t, std::size_t{32} * 24> weights{};

    static AeSnapshot of(const qv_aiq_ae_output& result)
    {
        AeSnapshot copy{*result.exposure, *result.sensor_exposure, *result.flash, result.distance};
        if (const qv_aiq_weight_map* map = result.weight_map) {
            copy.mapWidth = map->width;
            copy.mapHeight = map->height;
            std::copy_n(map->weights, copy.weights.size(), copy.weights.begin());
        }
        return copy;
    }

    /// What AE would have reported for a frame that it did not expose.
    static AeSnapshot of(const sim::Frame& frame)
    {
        const sim::SensorRegisters& used = frame.registers;
        const auto code = [](int value) { return static_cast<std::uint16_t>(value); };
        return {{static_cast<std::int32_t>(std::lround(used.exposureUs())), static_cast<float>(used.analogGain()),
                 static_cast<float>(used.digitalGain()), -1,
                 static_cast<std::int32_t>(std::lround(used.totalExposure())), 0,
                 static_cast<std::int32_t>(used.gain() * sim::module::kBaseIso)},
                {0, code(used.coarseLines), code(used.analogCode), code(used.digitalCode), code(used.frameLengthLines)},
                {static_cast<std::uint32_t>(frame.flash),
                 static_cast<std::int8_t>(frame.flash == sim::Flash::Off ? 0 : 100)}};
    }
};

/// The shading that a correction leaves behind the module's lens in daylight: it was measured on a module whose lens
/// falls off 3% less towards the corners than this one's, as modules differ, so the corners stay 1.4% dark. The rig's
/// camera sees it through a lens without vignetting of its own.
inline sim::RawCorrection residualShading()
{
    constexpr double kMeasuredFalloff = 0.97; ///< of this lens's
    constexpr double kKelvin = 5000;
    constexpr int kPoints = 33;
    sim::RawCorrection correction{.width = kPoints, .height = kPoints};
    correction.gains.resize(std::size_t{kPoints} * kPoints);
    for (int y = 0; y < kPoints; ++y) {
        for (int x = 0; x < kPoints; ++x) {
            for (int channel = 0; channel < sim::module::kChannelCount; ++channel) {
                const double lensGain =
                    sim::module::shadingGain(channel, kKelvin, x / (kPoints - 1.0), y / (kPoints - 1.0));
                const double correctionGain = 1 + kMeasuredFalloff * (lensGain - 1);
                correction.gains[static_cast<std::size_t>(y * kPoints + x)][channel] =
                    sim::RawCorrection::kStretch * static_cast<float>(correctionGain / lensGain);
            }
        }
    }
    return correction;
}

class Rig {
public:
    /// The lens starts without vignetting of its own, behind the shading that a close but imperfect correction leaves.
    explicit Rig(sim::Scene scene = sim::Scene(), RigSetup setup = {}) : camera(std::move(scene), setup.seed)
    {
        camera.lens.vignetting = false;
        camera.correction = residualShading();
        auto aiqb = setup.tuning.aiqb();
        const qv_data_ref tuning = refTo(aiqb);
        const qv_data_ref nvm = refTo(setup.nvm);
        const qv_data_ref aiqd = refTo(setup.aiqd);
        qv_cmc_sections* sections = qv_cmc_parser_init(&tuning);
        handle_.reset(qv_aiq_init(&tuning, setup.nvm.empty() ? nullptr : &nvm, &aiqd, setup.maxGridWidth,
                                  setup.maxGridHeight, sections, makernote_.get()));
        qv_cmc_parser_deinit(sections);
        afSettings.lens_position = camera.lens.position;
    }

    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    sim::Camera camera;

    // Change these freely between calls.
    int gridWidth = sim::module::kGridWidth;
    int gridHeight = sim::module::kGridHeight;
    std::vector<qv_face_record> faces; ///< in the 0..8192 space
    std::uint32_t orientation = QV_AIQ_ORIENTATION_UPRIGHT;
    bool reportsAfOutput = false;  ///< the statistics carry the last AF result, so that its assist light holds AE
    bool reportsColourGrid = true; ///< false for statistics that carry only the focus grid
    qv_aiq_sensor_timing timing = kSensorTiming;
    qv_aiq_ae_settings aeSettings{QV_AIQ_FRAME_PREVIEW,
                                  QV_AIQ_FLASH_MODE_OFF,
                                  QV_AIQ_OPERATING_NORMAL,
                                  QV_AIQ_METERING_CENTRE,
                                  QV_AIQ_TARGET_NORMAL,
                                  QV_AIQ_FLICKER_AUTO,
                                  &timing,
                                  nullptr,
                                  nullptr,
                                  0,
                                  -1,
                                  -1,
                                  -1,
                                  nullptr,
                                  nullptr};
    qv_aiq_af_settings afSettings{QV_AIQ_FRAME_PREVIEW,
                                  0,
                                  0,
                                  QV_AIQ_FOCUS_AUTO,
                                  QV_AIQ_FOCUS_RANGE_FULL,
                                  QV_AIQ_FOCUS_WINDOW_AUTO,
                                  QV_AIQ_ASSIST_OFF,
                                  nullptr,
                                  nullptr,
                                  0};
    qv_aiq_awb_settings awbSettings{QV_AIQ_FRAME_PREVIEW, QV_AIQ_AWB_AUTO, nullptr, nullptr};
    qv_aiq_gbce_settings gbceSettings{QV_AIQ_GBCE_FROM_TUNING, QV_AIQ_FRAME_PREVIEW, 0};
    qv_aiq_scene sceneMask = ~0U;
    qv_aiq_frame_kind paFrameKind = QV_AIQ_FRAME_PREVIEW;
    qv_aiq_sensor_crop crop = kFullCrop;

    // The last results, which the next frames are reported with. A test may set them in place of a run.
    std::optional<qv_aiq_af_output> af;
    std::optional<qv_aiq_awb_output> awb;

    qv_aiq_context* handle() const { return handle_.get(); }
    qv_mkn_buffer* makernote() const { return makernote_.get(); }

    /// Exposes the next frame and hands its statistics to the library.
    const sim::Statistics& expose()
    {
        const std::optional<AeSnapshot> decided = pipeline_.front();
        std::copy(pipeline_.begin() + 1, pipeline_.end(), pipeline_.begin());
        if (decided)
            camera.flash = flashFor(decided->flash.state);
        const sim::Frame& frame = camera.step();
        inEffect_ = decided ? *decided : AeSnapshot::of(frame);
        statistics_ = &camera.statistics(gridWidth, gridHeight);
        report();
        return *statistics_;
    }

    /// Hands the last frame's statistics to the library, with the current faces and results.
    void report()
    {
        const auto width = static_cast<std::uint16_t>(statistics_->width);
        const auto height = static_cast<std::uint16_t>(statistics_->height);
        auto& grids = const_cast<sim::Statistics&>(*statistics_); // the library only reads them
        const qv_aiq_color_grid color{reinterpret_cast<qv_aiq_color_cell*>(grids.colour.data()), width, height};
        const qv_aiq_focus_grid focus{width,
                                      height,
                                      sim::Statistics::kBlockSize,
                                      sim::Statistics::kBlockSize,
                                      grids.focusA.data(),
                                      grids.focusB.data()};
        qv_aiq_weight_map map{inEffect_.mapWidth, inEffect_.mapHeight, inEffect_.weights.data()};
        const qv_aiq_ae_output ae{map.width ? &map : nullptr,
                                  &inEffect_.exposure,
                                  &inEffect_.registers,
                                  &inEffect_.flash,
                                  inEffect_.distance,
                                  0,
                                  0,
                                  0,
                                  0};
        const qv_face_list faceList{static_cast<std::int32_t>(faces.size()), faces.data()};
        const qv_aiq_frame_statistics input{camera.frame().timeUs,
                                            &ae,
                                            reportsAfOutput && af ? &*af : nullptr,
                                            reportsColourGrid ? &color : nullptr,
                                            &focus,
                                            nullptr,
                                            awb ? &*awb : nullptr,
                                            &faceList,
                                            orientation};
        require(qv_aiq_statistics_set(handle(), &input));
    }

    /// The exposure that the last frame was taken with.
    const AeSnapshot& inEffect() const { return inEffect_; }

    /// Exposure and flash reach the frame three after the last; before the first frame, they hold at once.
    const qv_aiq_ae_output& runAe()
    {
        qv_aiq_ae_output* result = nullptr;
        require(qv_aiq_ae_run(handle(), &aeSettings, &result));
        apply(*result);
        return *result;
    }

    /// Sends any AE result, such as one of a bracket, to the camera.
    void apply(const qv_aiq_ae_output& result)
    {
        const qv_aiq_sensor_exposure& codes = *result.sensor_exposure;
        const sim::SensorRegisters registers{codes.coarse_integration, codes.analog_gain_code, codes.digital_gain_code,
                                             codes.frame_length};
        pipeline_.back() = AeSnapshot::of(result);
        camera.sensor.write(registers);
        if (!statistics_) {
            pipeline_.fill(pipeline_.back());
            camera.sensor.preset(registers);
        }
    }

    /// Moves the lens when the result asks for it, and clears a restart request.
    const qv_aiq_af_output& runAf()
    {
        qv_aiq_af_output* result = nullptr;
        require(qv_aiq_af_run(handle(), &afSettings, &result));
        afSettings.restart = 0;
        if (result->move) {
            camera.lens.position = afSettings.lens_position = result->lens_position;
            afSettings.lens_move_time_us = camera.frame().timeUs;
        }
        return af.emplace(*result);
    }

    const qv_aiq_awb_output& runAwb()
    {
        qv_aiq_awb_output* result = nullptr;
        require(qv_aiq_awb_run(handle(), &awbSettings, &result));
        return awb.emplace(*result);
    }

    /// Null when the tuning has no curves.
    const qv_aiq_gbce_output* runGbce() const
    {
        qv_aiq_gbce_output* result = nullptr;
        require(qv_aiq_gbce_run(handle(), &gbceSettings, &result));
        return result;
    }

    qv_aiq_scene runDsd() const
    {
        const qv_aiq_dsd_settings settings{af ? &*af : nullptr, sceneMask};
        qv_aiq_scene scene = QV_AIQ_SCENE_NONE;
        require(qv_aiq_dsd_run(handle(), &settings, &scene));
        return scene;
    }

    const qv_aiq_pa_output& runPa() const
    {
        const qv_aiq_pa_settings settings{paFrameKind, &crop, awb ? &*awb : nullptr, &inEffect_.exposure};
        qv_aiq_pa_output* result = nullptr;
        require(qv_aiq_pa_run(handle(), &settings, &result));
        return *result;
    }

    /// Every algorithm but focus, in the order of a camera, with new shading tables applied to the next frame.
    void runAll()
    {
        runAe();
        runAwb();
        runGbce();
        runDsd();
        applyShading(runPa());
    }

    void applyShading(const qv_aiq_pa_output& result)
    {
        if (const qv_aiq_shading* shading = result.shading) {
            camera.correction =
                sim::RawCorrection::fromShadingTables(shading->tables, shading->head->width, shading->head->height);
        }
    }

    /// For RigSetup::aiqd.
    std::vector<std::uint8_t> aiqd() const
    {
        qv_data_ref blob{};
        require(qv_aiq_get_aiqd_data(handle(), &blob));
        const auto* bytes = static_cast<const std::uint8_t*>(blob.data);
        return {bytes, bytes + blob.size};
    }

    /// The elements of a makernote record; empty when there is none.
    template <typename T>
    std::vector<T> note(qv_mkn_dfid format, std::uint16_t name, const char* key = nullptr) const
    {
        const qv_data_ref blob = qv_mkn_prepare(makernote(), 0);
        qv_mkn_item_head request{0, format, 0, name};
        if (qv_mkn_get_record(&blob, key, &request, nullptr) != QV_OK)
            return {};
        std::vector<T> elements(request.size / sizeof(T));
        request.size = static_cast<std::uint32_t>(elements.size() * sizeof(T));
        require(qv_mkn_get_record(&blob, key, &request, elements.data()));
        return elements;
    }

private:
    static constexpr std::uint32_t kMakernoteBytes = 200'000;

    static qv_data_ref refTo(std::vector<std::uint8_t>& bytes)
    {
        return {bytes.data(), static_cast<std::uint32_t>(bytes.size())};
    }

    static sim::Flash flashFor(std::uint32_t state)
    {
        return state <= QV_AIQ_FLASH_MAIN ? static_cast<sim::Flash>(state) : sim::Flash::Off;
    }

    static void require(qv_status status)
    {
        if (status != QV_OK)
            throw std::runtime_error("the 3A library returned status " + std::to_string(status));
    }

    std::unique_ptr<qv_mkn_buffer, void (*)(qv_mkn_buffer*)> makernote_{qv_mkn_init(1, kMakernoteBytes, 0),
                                                                        qv_mkn_uninit};
    std::unique_ptr<qv_aiq_context, void (*)(qv_aiq_context*)> handle_{nullptr, qv_aiq_deinit};
    std::array<std::optional<AeSnapshot>, sim::module::kExposureDelayFrames> pipeline_;
    AeSnapshot inEffect_;
    const sim::Statistics* statistics_ = nullptr;
};

} // namespace qv::test
