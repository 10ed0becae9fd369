/*
 * Turns the records that the section views point at into typed values. decodeCharacterisation
 * pairs each view with a small decoder, and decodeView runs that decoder on a reader bounded to
 * the one record. Decoders read fields in file order and do not report errors themselves: the
 * reader remembers a failed read, and decodeView then drops the value.
 */
#include "tuning/characterisation.h"

#include "tuning/container.h"

namespace qv::tuning {

// These lie in the file just as they are declared.
QV_PIN_SIZE(CieXy, 4);
QV_PIN_SIZE(ColourRatios, 4);
QV_PIN_SIZE(SensorFormat, 8);
QV_PIN_SIZE(BlackLevel, 16);
QV_PIN_SIZE(ChromaticityResponse::GoldenLight, 8);
QV_PIN_SIZE(LightSource, 84);
QV_PIN_SIZE(GainCode, 8);
QV_PIN_SIZE(GainSegment, 28);

namespace {

/// Runs `decode` over what follows the head of the record that a view points at.
template <typename Decode>
auto decodeView(const void* view, Decode decode) -> std::optional<decltype(decode(std::declval<ByteReader&>()))>
{
    if (!view)
        return std::nullopt;
    // The head begins with the size of the whole record, head included. The reader therefore
    // covers the head too, and the seek positions in the decoders count from the start of the
    // record.
    const std::uint32_t size = ByteReader(bytesAt(view, sizeof(libtbd_record_head))).u32();
    ByteReader reader(bytesAt(view, size));
    auto decoded = decode(reader.skip(sizeof(libtbd_record_head)));
    // Asked after decoding, so a value from a record that is too short is dropped whole and never
    // returned half filled.
    if (!reader.ok())
        return std::nullopt;
    return decoded;
}

template <typename T>
T plain(ByteReader& reader)
{
    return reader.read<T>();
}

template <typename Count, typename Item>
std::vector<Item> counted(ByteReader& reader)
{
    return reader.readVector<Item>(reader.read<Count>());
}

// Braced initialisers are evaluated from left to right, so the order of the members here is the
// order of the file. The number of gains is worked out in 64 bits, because four planes of 65535 by
// 65535 do not fit in 32.
ShadingGrid shadingGrid(ByteReader& reader, std::uint16_t width, std::uint16_t height)
{
    return {.lightType = reader.u16(),
            .reserved = reader.u16(),
            .light = reader.read<CieXy>(),
            .gains = reader.readVector<std::uint16_t>(std::uint64_t{4} * width * height)};
}

Shading shading(ByteReader& reader)
{
    Shading result{.mode = reader.read<ShadingMode>()};
    const std::uint16_t count = reader.u16();
    result.width = reader.u16();
    result.height = reader.u16();
    // Stops at the first failed read, so a count larger than the data holds does not go on adding
    // grids, up to 65535 of them.
    while (result.grids.size() < count && reader.ok())
        result.grids.push_back(shadingGrid(reader, result.width, result.height));
    return result;
}

GoldenShading goldenShading(ByteReader& reader)
{
    const std::uint16_t count = reader.u16();
    GoldenShading result{.width = reader.u16(), .height = reader.u16()};
    while (result.tables.size() < count && reader.ok())
        result.tables.push_back({.nvmLight = reader.u16(), .grid = shadingGrid(reader, result.width, result.height)});
    return result;
}

Optics optics(ByteReader& reader)
{
    // Reads run on from the last seek: after the one to 24, nearTolerance lies at 26, the seven
    // extensions at 28 and farAnchorUm at 42. Moving a member moves every read up to the next
    // seek.
    return {.posture = reader.seek(9).read<LensPosture>(),
            .ndFactor = reader.seek(12).u16(),
            .focalLength = reader.u16(),
            .infinityTolerance = reader.seek(24).u16(),
            .nearTolerance = reader.u16(),
            .extensionsUm = reader.read<std::array<std::uint16_t, 7>>(),
            .farAnchorUm = reader.u16(),
            .nearAnchorUm = reader.u16(),
            .endExtensionUm = reader.u16(),
            .farAnchorPosition = reader.seek(52).i16(),
            .nearAnchorPosition = reader.i16(),
            .highestPosition = reader.i32(),
            .lowestPosition = reader.u32(),
            .settleTimeUs = reader.u32(),
            .fNumbersX100 = counted<std::uint16_t, std::uint16_t>(reader.seek(70))};
}

ChromaticityResponse chromaticity(ByteReader& reader)
{
    ChromaticityResponse result;
    result.locus.resize(reader.u16());
    const std::uint16_t goldenCount = reader.u16();

    // Three arrays of the same entry: a light's chromaticity, then a point of the sensor's plane.
    for (auto& section : result.locus) {
        section.light = reader.read<CieXy>();
        reader.skip(sizeof(ColourRatios));
    }
    // An entry is 8 bytes, so with two sections the lights start at 12, the ends at 28, the starts
    // at 44 and the golden lights at 60. Each skip passes over the half that is not kept; without
    // it all later reads would shift.
    for (auto& section : result.locus)
        section.end = reader.skip(sizeof(CieXy)).read<ColourRatios>();
    for (auto& section : result.locus)
        section.start = reader.skip(sizeof(CieXy)).read<ColourRatios>();

    result.goldenLights = reader.readVector<ChromaticityResponse::GoldenLight>(goldenCount);
    return result;
}

FlashChromaticity flash(ByteReader& reader)
{
    return {.white = reader.read<ColourRatios>(), .gamut = counted<std::uint16_t, ColourRatios>(reader)};
}

BayerOrder nvmOrder(ByteReader& reader)
{
    return reader.seek(10).read<BayerOrder>();
}

AnalogGainModel analogGain(ByteReader& reader)
{
    const auto kind = reader.read<AnalogGainModel::Kind>();
    // The counts lie at 12 and 14, and the segments start at 16 with the table right behind them,
    // so the two vectors must be read in this order.
    const std::uint16_t segmentCount = reader.seek(12).u16();
    const std::uint16_t tableCount = reader.u16();
    return {kind, reader.readVector<GainSegment>(segmentCount), reader.readVector<GainCode>(tableCount)};
}

DigitalGainModel digitalGain(ByteReader& reader, const qv_cmc_sections& sections)
{
    DigitalGainModel model{
        .lowestCode = reader.u16(), .highestCode = reader.u16(), .codeStep = reader.u8(), .fractionBits = reader.u8()};
    // The two views only tell whether the record has these parts; the values come from the reader.
    // This read moves it from 14 to 16, where the table's count is, and the entries start at 20.
    if (sections.digital_gain_table_head)
        model.usesTable = reader.u16() == 1;
    if (sections.digital_gain_table) {
        const std::uint16_t count = reader.u16();
        model.table = reader.seek(20).readVector<GainCode>(count);
    }
    return model;
}

} // namespace

Characterisation decodeCharacterisation(const qv_cmc_sections* sections)
{
    if (!sections)
        return {};
    // A null view or a short record empties its own member and leaves the others alone. For black
    // levels and light sources that means an empty vector, so a missing record looks the same as
    // one with no entries.
    return {
        .sensor = decodeView(sections->sensor, plain<SensorFormat>),
        .blackLevels =
            decodeView(sections->black_levels, counted<std::uint32_t, BlackLevel>).value_or(std::vector<BlackLevel>()),
        .baseIso = decodeView(sections->sensitivity, plain<std::uint16_t>),
        .shading = decodeView(sections->cmc_shading_grids, shading),
        .goldenShading = decodeView(sections->cmc_shading_tables, goldenShading),
        .distortion = decodeView(sections->cmc_geometric_distortion, plain<std::array<float, 5>>),
        .optics = decodeView(sections->cmc_record_13, optics),
        .chromaticity = decodeView(sections->cmc_record_15, chromaticity),
        .flash = decodeView(sections->cmc_record_16, flash),
        .nvmOrder = decodeView(sections->nvm_info, nvmOrder),
        .lightSources = decodeView(sections->light_sources, counted<std::uint16_t, LightSource>)
                            .value_or(std::vector<LightSource>()),
        .analogGain = decodeView(sections->analog_gain, analogGain),
        .digitalGain =
            decodeView(sections->digital_gain, [&](ByteReader& reader) { return digitalGain(reader, *sections); }),
    };
}

} // namespace qv::tuning
