#include "dvs/tuning.h"

#include "tuning/characterisation.h"
#include "tuning/container.h"

#include <algorithm>

namespace qv::dvs {
namespace {

constexpr std::uint16_t kRecordId = 706;
constexpr float kFractionUnit = 1.0f / 65536;

enum Level : std::uint16_t { kDefaults = 0, kOneResolution = 1, kCountedResolutions = 2 };

Tuning defaultTuning(const Printer& print)
{
    print("qv_dvs: ... Using default DVS tuning parameters.\n");
    Tuning tuning{.minLocalMotion = 52 * kFractionUnit,
                  .weights = {{{100}, {80, 5, 15}, {70, 5, 15, 5, 5}}},
                  .resolutions = {{3264, 2448, 1, 64}}};
    tuning.cutOffFrequency.fill(262 * kFractionUnit);
    return tuning;
}

std::optional<tuning::Record> findRecord(Bytes blob)
{
    const auto head = ByteReader(blob).read<tuning::libtbd_blob_head>();
    if (head.tag != tuning::kTagAiqb || head.size != blob.size())
        return std::nullopt;
    const auto records = tuning::recordsOf(blob);
    const auto found = std::ranges::find(records, kRecordId, &tuning::Record::id);
    return found == records.end() ? std::nullopt : std::optional(*found);
}

/// `reader` stands behind the level.
Tuning decode(ByteReader reader, std::uint16_t level)
{
    constexpr int kEntrySize = 16;
    Tuning tuning;
    tuning.minLocalMotion = reader.u16() * kFractionUnit;
    for (float& frequency : tuning.cutOffFrequency)
        frequency = reader.u16() * kFractionUnit;
    tuning.weights = {{{reader.u8()},
                       {reader.u8(), reader.u8(), reader.u8()},
                       {reader.u8(), reader.u8(), reader.u8(), reader.u8(), reader.u8()}}};
    const std::uint16_t statedCount = reader.skip(1).u16();
    const std::uint16_t count = level == kOneResolution ? 1 : statedCount;
    if (!reader.requireItems(count, kEntrySize))
        throw Error(QV_ERR_DATA);
    tuning.resolutions.resize(count);
    for (ResolutionEntry& entry : tuning.resolutions)
        entry = {reader.u16(), reader.u16(), reader.skip(8).u16(), reader.u16()};
    return tuning;
}

} // namespace

AxisWeights Tuning::weightsFor(const qv_dvs2_setup& setup) const
{
    return stabilises(setup) ? weights[setup.num_axis / 2 - 1] : AxisWeights{};
}

ResolutionEntry Tuning::resolutionFor(qv_dvs2_size_bq source) const
{
    const auto fitting = std::ranges::find_if(resolutions, [&](const ResolutionEntry& entry) {
        return entry.widthPixels <= std::int64_t{2} * source.width_bq &&
               entry.heightPixels <= std::int64_t{2} * source.height_bq;
    });
    return fitting == resolutions.end() ? ResolutionEntry{} : *fitting;
}

Tuning readTuning(const qv_aiq_tuning_binary* aiqb, const Printer& print)
{
    if (!aiqb) {
        print("qv_dvs:dvs2_aiqb_init: qv_aiq_tuning_binary is NULL.\n");
        return defaultTuning(print);
    }
    const auto record = findRecord(bytesOf(aiqb));
    if (!record) {
        print("qv_dvs:dvs2_aiqb_init: record not found in qv_aiq_tuning_binary.\n");
        return defaultTuning(print);
    }
    ByteReader reader = record->reader();
    const std::uint16_t level = reader.u16();
    if (level == kOneResolution || level == kCountedResolutions || !reader.ok())
        return decode(reader, level);
    if (level != kDefaults)
        print("qv_dvs:dvs2_aiqb_init: unknown DVS_Level.\n");
    return defaultTuning(print);
}

LensDistortion readDistortion(const qv_cmc_sections* cmc, const Printer& print)
{
    if (!cmc) {
        print("qv_dvs:SetupDistortionCoeff: cmc is NULL.\n ... Using default distortion coefficients.\n");
        return {};
    }
    const auto values = tuning::decodeCharacterisation(cmc).distortion;
    if (!values || !std::ranges::all_of(*values, [](float value) { return std::isfinite(value); })) {
        print("qv_dvs:SetupDistortionCoeff: cmc->cmc_geometric_distortio is NULL.\n"
              " ... Using default distortion coefficients.\n.");
        return {};
    }
    return LensDistortion::of(values->data());
}

} // namespace qv::dvs
