// An ISP context with a frame's 3A results that a test can change.
#pragma once

#include "sim/tuning/container_writer.h"

#include <qv/cmc.h>
#include <qv/isp.h>
#include <qv/mkn.h>

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace qv::test {

using Ints = std::vector<std::int64_t>;

// Widens the elements to one signed type, so that ranges of different integer types compare with
// the same literals and bytes are printed as numbers.
template <typename Range>
Ints ints(const Range& range)
{
    return Ints(std::begin(range), std::end(range));
}

// The words are written as 16-bit values, so each has to fit in 16 bits.
inline sim::TuningRecord record(std::uint16_t id, std::initializer_list<std::int64_t> words, std::uint8_t version = 100)
{
    return {id, version, sim::recordBody().u16s(words).bytes()};
}

/// A record that only makes the set for stills exist.
inline sim::TuningRecord anyIspRecord()
{
    return record(0x142, {});
}

using IspContext = std::unique_ptr<qv_isp_2_2_context, decltype(&qv_isp_2_2_deinit)>;

// The blob points into aiqb, which is destroyed on return, and the parsed sections are freed here.
// The context may therefore need neither of them once init has returned. If init gives null, the
// context is empty and deinit is not called.
inline IspContext openIsp(sim::ByteVector aiqb, qv_mkn_buffer* makernote = nullptr)
{
    const qv_data_ref blob{aiqb.data(), static_cast<std::uint32_t>(aiqb.size())};
    qv_cmc_sections* cmc = qv_cmc_parser_init(&blob);
    IspContext context(qv_isp_2_2_init(&blob, 80, 60, cmc, makernote), qv_isp_2_2_deinit);
    qv_cmc_parser_deinit(cmc);
    return context;
}

// input, adapted, shading and gbce hold addresses of other members or of their data. A rig must
// therefore stay where it was built; a moved one would still point into the old object.
struct IspRig {
    explicit IspRig(std::vector<sim::TuningRecord> records, qv_mkn_buffer* makernote = nullptr)
        : context(openIsp(sim::Tuning{std::move(records)}.aiqb(), makernote))
    {
    }

    /// Four planes of gain(channel, x, y), where 4096 is 1.
    template <typename Gain>
    void setShading(int width, int height, Gain gain)
    {
        // The old planes are dropped, so a second call replaces them. Values lie by channel, then
        // row, then column: with 17 by 13 nodes channel 1 starts at element 221. A gain is cut to
        // an integer and must stay below 65536.
        shadingTables = {};
        for (int channel = 0; channel < 4; ++channel)
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    shadingTables.push_back(static_cast<std::uint16_t>(gain(channel, x, y)));
        shadingTables.shrink_to_fit(); // so that a sanitizer sees a read past the end
        shadingHead.width = static_cast<std::uint16_t>(width);
        shadingHead.height = static_cast<std::uint16_t>(height);
        // The pointer is taken after the last growth and the shrinking, since both can move the
        // storage. Until this call adapted.shading is null.
        shading.tables = shadingTables.data();
        adapted.shading = &shading;
    }

    // The curves are moved into members before their addresses are taken, because gbce only points
    // to them. Without a gain curve its size is 0.
    void setGbce(std::vector<std::uint16_t> tone, std::vector<std::uint16_t> gain = {})
    {
        toneCurve = std::move(tone);
        gainCurve = std::move(gain);
        gbce = {static_cast<std::uint32_t>(toneCurve.size()), toneCurve.data(),
                static_cast<std::uint32_t>(gainCurve.size()), gainCurve.data()};
        input.gbce_output = &gbce;
    }

    // Returns a reference to the table that the library handed out, neither copied nor freed here.
    // A failed run throws, so that no caller goes on with a null table.
    const qv_isp_2_2_param_table& run()
    {
        qv_data_ref table{};
        if (qv_isp_2_2_run(context.get(), &input, &table) != QV_OK)
            throw std::runtime_error("the ISP run failed");
        return *static_cast<const qv_isp_2_2_param_table*>(table.data);
    }

    IspContext context;
    qv_aiq_sensor_crop crop{0, 0, 2560, 1920, 1, 1, 1, 1};
    qv_aiq_exposure exposure{10000, 1, 1};
    qv_aiq_awb_output white{1, 1, 1, 1, 5000, 0};
    std::array<float, 9> matrix{1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::array<std::uint16_t, 4> blackLevels{};
    // Declared after the arrays whose data() it takes, as members are initialised in order of
    // declaration.
    qv_aiq_pa_output adapted{nullptr, matrix.data(), blackLevels.data(), 1, 0.5f};
    // Fields not named here are zero or null, so the effect, the adjustments and the tone curves
    // are off until a test sets them.
    qv_isp_2_2_frame_input input{.frame_kind = QV_AIQ_FRAME_STILL,
                                 .crop = &crop,
                                 .exposure = &exposure,
                                 .awb_output = &white,
                                 .pa_output = &adapted,
                                 .short_curves = 1,
                                 .denoise_mode = QV_ISP_FILTER_FULL,
                                 .sharpen_mode = QV_ISP_FILTER_FULL};

    std::vector<std::uint16_t> shadingTables;
    qv_aiq_shading_head shadingHead{};
    qv_aiq_shading shading{&shadingHead};
    std::vector<std::uint16_t> toneCurve;
    std::vector<std::uint16_t> gainCurve;
    qv_aiq_gbce_output gbce{};
};

} // namespace qv::test
