/*
 * Drives one pass of the 3A library over plain data and copies the answers out. The constructor
 * makes the library context from a tuning and an NVM image, and run() then takes a frame through
 * four steps on that one context. Statistics go in first, then exposure, then focus and white
 * balance, and last the tone curve, the scene and the parameter adaptation, which build on
 * decisions made earlier in the pass. A library status other than QV_OK leaves run() as an
 * exception. What the library returns by pointer is copied into the Pass, so the result holds none
 * of its pointers.
 */
#include "tests/system/agreement/engine.h"

#include <qv/cmc.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace qv::test {
namespace {

void require(qv_status status)
{
    if (status != QV_OK)
        throw std::runtime_error("the 3A library returned status " + std::to_string(status));
}

} // namespace

Engine::Engine(std::vector<std::uint8_t> tuning, std::vector<std::uint8_t> nvm)
{
    const qv_data_ref tuningRef{tuning.data(), static_cast<std::uint32_t>(tuning.size())};
    const qv_data_ref nvmRef{nvm.data(), static_cast<std::uint32_t>(nvm.size())};
    // The parsed sections serve the init call that follows and are released right after it, so
    // parsing, init and release must keep this order.
    qv_cmc_sections* sections = qv_cmc_parser_init(&tuningRef);
    aiq_.reset(qv_aiq_init(&tuningRef, &nvmRef, nullptr, Inputs::kGridWidth, Inputs::kGridHeight, sections, nullptr));
    qv_cmc_parser_deinit(sections);
}

Pass Engine::run(Inputs inputs)
{
    // Taking the inputs by value gives the pass a copy of its own, whose address can go to the
    // library through non-const pointers. The order of the steps matters: runPicture reads the
    // focus result and the white point that runFocusAndWhiteBalance has stored in the decisions.
    Pass pass;
    setStatistics(inputs);
    runAe(inputs, pass);
    runFocusAndWhiteBalance(inputs, pass.decisions);
    runPicture(inputs, pass);
    return pass;
}

void Engine::setStatistics(Inputs& inputs)
{
    Exposure& exposure = inputs.exposure;
    const auto block = static_cast<std::uint16_t>(inputs.blockSize);
    // Puts the pointers back that Exposure leaves out: the library gets an AE output that refers
    // to the members of the inputs. This is the exposure that belongs to the frame being measured,
    // not the one that this pass will decide.
    const qv_aiq_ae_output ae{nullptr, &exposure.values, &exposure.registers, &exposure.flash, exposure.distance};
    const qv_aiq_color_grid colour{inputs.colour.data(), Inputs::kGridWidth, Inputs::kGridHeight};
    const qv_aiq_focus_grid focus{Inputs::kGridWidth,   Inputs::kGridHeight, block, block,
                                  inputs.focusA.data(), inputs.focusB.data()};
    const qv_face_list faces{inputs.faceCount, &inputs.face};
    // A colour temperature of 0 marks that no white point has been decided yet, as in the first
    // frame of a recording, and the library then gets a null pointer instead of a zeroed result.
    const qv_aiq_frame_statistics statistics{.time_us = inputs.timeUs,
                                             .ae_output = &ae,
                                             .color_grid = &colour,
                                             .focus_grid = &focus,
                                             .awb_output = inputs.whitePoint.cct != 0 ? &inputs.whitePoint : nullptr,
                                             .faces = &faces};
    require(qv_aiq_statistics_set(aiq_.get(), &statistics));
}

void Engine::runAe(const Inputs& inputs, Pass& pass)
{
    // The flash and flicker modes and the manual values are the same in every pass, so they stand
    // here and not in Inputs. Changing one changes the decisions, and an existing recording then
    // no longer matches.
    const qv_aiq_ae_settings settings{.frame_kind = inputs.frameKind,
                                      .flash_mode = QV_AIQ_FLASH_MODE_OFF,
                                      .flicker_mode = QV_AIQ_FLICKER_AUTO,
                                      .sensor_timing = &inputs.timing,
                                      .ev = inputs.ev,
                                      .manual_exposure_time_us = -1,
                                      .manual_analog_gain = -1,
                                      .manual_iso = -1};
    qv_aiq_ae_output* ae = nullptr;
    require(qv_aiq_ae_run(aiq_.get(), &settings, &ae));
    pass.decisions.exposure = {*ae->exposure, *ae->sensor_exposure, *ae->flash, ae->distance};
    pass.decisions.converged = ae->converged;
    pass.decisions.brightness = ae->brightness;
    pass.decisions.exposureFlags = ae->flags;
    pass.decisions.flickerMode = ae->flicker_mode;
    // The weight map is optional. Without one the vector stays empty, as the Pass was made;
    // otherwise it gets width times height weights.
    if (const qv_aiq_weight_map* map = ae->weight_map)
        pass.tables.weights.assign(map->weights, map->weights + map->width * map->height);
}

void Engine::runFocusAndWhiteBalance(const Inputs& inputs, Decisions& decisions)
{
    const qv_aiq_af_settings afSettings{.frame_kind = inputs.frameKind,
                                        .lens_position = inputs.lensPosition,
                                        .lens_move_time_us = inputs.lensMoveTimeUs,
                                        .focus_range = QV_AIQ_FOCUS_RANGE_FULL,
                                        .assist_mode = QV_AIQ_ASSIST_OFF};
    qv_aiq_af_output* focus = nullptr;
    require(qv_aiq_af_run(aiq_.get(), &afSettings, &focus));
    decisions.focus = *focus;

    const qv_aiq_awb_settings awbSettings{inputs.frameKind, QV_AIQ_AWB_AUTO};
    qv_aiq_awb_output* whitePoint = nullptr;
    require(qv_aiq_awb_run(aiq_.get(), &awbSettings, &whitePoint));
    decisions.whitePoint = *whitePoint;
}

void Engine::runPicture(const Inputs& inputs, Pass& pass)
{
    Decisions& decisions = pass.decisions;
    const qv_aiq_gbce_settings toneSettings{QV_AIQ_GBCE_FROM_TUNING, inputs.frameKind, inputs.ev};
    qv_aiq_gbce_output* tone = nullptr;
    require(qv_aiq_gbce_run(aiq_.get(), &toneSettings, &tone));
    pass.tables.toneCurve.assign(tone->tone_curve, tone->tone_curve + tone->tone_curve_length);
    if (tone->gain_curve)
        pass.tables.gainCurve.assign(tone->gain_curve, tone->gain_curve + tone->gain_curve_length);

    // The scene is written straight into the decisions. The mask has all its bits set, so no scene
    // is left out by it.
    const qv_aiq_dsd_settings sceneSettings{&decisions.focus, ~0u};
    require(qv_aiq_dsd_run(aiq_.get(), &sceneSettings, &decisions.scene));

    // The white point is the one decided in this pass, while the exposure is the one that came in
    // with the frame.
    const qv_aiq_pa_settings settings{inputs.frameKind, &inputs.crop, &decisions.whitePoint, &inputs.exposure.values};
    qv_aiq_pa_output* adapted = nullptr;
    require(qv_aiq_pa_run(aiq_.get(), &settings, &adapted));
    // The destination arrays set the counts: nine matrix elements and four black levels.
    std::copy_n(adapted->color_matrix, decisions.colourMatrix.size(), decisions.colourMatrix.begin());
    std::copy_n(adapted->black_levels, decisions.blackLevels.size(), decisions.blackLevels.begin());
    decisions.brightnessFactor = adapted->brightness_factor;
    decisions.meanLevel = adapted->mean_level;
    // The shading is optional too. Its tables lie one behind the other, four of them with width
    // times height entries each.
    if (const qv_aiq_shading* shading = adapted->shading)
        pass.tables.shading.assign(shading->tables, shading->tables + 4 * shading->head->width * shading->head->height);
}

} // namespace qv::test
