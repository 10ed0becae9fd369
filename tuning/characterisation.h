// The camera-module characterisation, decoded: what the tuning file says about the sensor and lens of a typical
// ("golden") module. Records that no library reads (1, 5, 6, 8, 9, 14) are checked by the parser but not decoded.
// Every vector has the length that its record declares; the values themselves are as the file has them.
#pragma once

#include <qv/cmc.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qv::tuning {

/// The colours of a 2 x 2 group: top-left, top-right, bottom-left, bottom-right. A file may hold any other value.
enum class BayerOrder : std::uint16_t { Grbg = 0, Rggb = 1, Bggr = 2, Gbrg = 3 };

constexpr bool isKnown(BayerOrder order)
{
    return order <= BayerOrder::Gbrg;
}

/// The position in order `to` of the colour at `position` in order `from`. Both orders must be known.
constexpr std::size_t bayerReorder(std::size_t position, BayerOrder from, BayerOrder to)
{
    // Bit 0 of an order mirrors GRBG horizontally, and bit 1 vertically.
    return position ^ static_cast<std::size_t>(from) ^ static_cast<std::size_t>(to);
}

/// CIE 1931 chromaticity.
struct CieXy {
    std::uint16_t xQ16 = 0;
    std::uint16_t yQ16 = 0;

    float x() const { return static_cast<float>(xQ16) / 65536; }
    float y() const { return static_cast<float>(yQ16) / 65536; }
};

/// A point of the sensor's (R/G, B/G) plane.
struct ColourRatios {
    std::uint16_t redQ10 = 0;
    std::uint16_t blueQ10 = 0;

    float red() const { return static_cast<float>(redQ10) / 1024; }
    float blue() const { return static_cast<float>(blueQ10) / 1024; }
    bool operator==(const ColourRatios&) const = default;
};

/// Record 2.
struct SensorFormat {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t bitDepth = 0;
    BayerOrder order = BayerOrder::Grbg;
};

/// An entry of record 3.
struct BlackLevel {
    std::uint32_t exposureTimeUs = 0;
    std::uint32_t analogGainQ16 = 0;
    std::array<std::uint16_t, 4> levelsQ8{}; ///< in the sensor's Bayer order
};

enum class ShadingMode : std::uint16_t { SingleTable = 0, PerLight = 1, CorrectedFromNvm = 2 };

/// The lens shading under one light.
struct ShadingGrid {
    std::uint16_t lightType = 0;
    std::uint16_t reserved = 0;
    CieXy light;
    std::vector<std::uint16_t> gains; ///< four planes in the sensor's Bayer order, row by row; 4096 is 1.0

    std::span<const std::uint16_t> plane(std::size_t channel) const
    {
        return std::span(gains).subspan(channel * (gains.size() / 4), gains.size() / 4);
    }
};

/// Record 10. It may hold no grid, and a side may be 0.
struct Shading {
    ShadingMode mode = ShadingMode::SingleTable;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::vector<ShadingGrid> grids;
};

/// Record 11: grids that, multiplied by a module's NVM gains, give that module's record 10.
struct GoldenShading {
    struct Table {
        std::uint16_t nvmLight = 0; ///< counted from 1
        ShadingGrid grid;
    };

    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::vector<Table> tables;
};

/// How the lens was held while its focus positions were measured. Gravity shifts it; other values mean level.
enum class LensPosture : std::uint8_t { Down = 0, Level = 1, Up = 2 };

/// Record 13: lens and focus actuator. An extension is the lens's distance from its infinity position.
struct Optics {
    LensPosture posture = LensPosture::Level;
    std::uint16_t ndFactor = 0;          ///< the statistics read it in 1/256, exposure planning in Q15; 0: no ND filter
    std::uint16_t focalLength = 0;       ///< in 10 micrometres
    std::uint16_t infinityTolerance = 0; ///< positions; also the shift down from LensPosture::Up
    std::uint16_t nearTolerance = 0;     ///< positions; also the shift up from LensPosture::Down, and the lower margin
    std::array<std::uint16_t, 7> extensionsUm{}; ///< near to far: at 85, 100, 300, 500, 950, 1200 and 2800 mm
    std::uint16_t farAnchorUm = 0;               ///< the extensions at the two calibration targets...
    std::uint16_t nearAnchorUm = 0;
    std::uint16_t endExtensionUm = 0;
    std::int16_t farAnchorPosition = 0; ///< ...and the golden module's positions there
    std::int16_t nearAnchorPosition = 0;
    std::int32_t highestPosition = 0;
    std::uint32_t lowestPosition = 0; ///< also the offset of the NVM's positions
    std::uint32_t settleTimeUs = 0;
    std::vector<std::uint16_t> fNumbersX100;

    /// False for a record whose focus fields are blank: its anchors fix no line.
    bool describesFocus() const { return farAnchorUm != nearAnchorUm; }
};

/// Record 15.
struct ChromaticityResponse {
    /// Crosses the white-point locus at one light.
    struct CrossSection {
        CieXy light;
        ColourRatios start;
        ColourRatios end;
    };

    struct GoldenLight {
        CieXy light;
        ColourRatios white;
    };

    std::vector<CrossSection> locus; ///< in the file's order, highest temperature first
    std::vector<GoldenLight> goldenLights;
};

/// Record 16.
struct FlashChromaticity {
    ColourRatios white;
    std::vector<ColourRatios> gamut; ///< the white points that are possible under the flash
};

/// An entry of record 18.
struct LightSource {
    std::array<std::uint16_t, 2> reserved{};
    std::uint16_t redRatioQ8 = 0;
    std::uint16_t blueRatioQ8 = 0;
    CieXy light;
    std::array<std::int32_t, 9> statisticsMatrixQ16{};
    std::array<std::int32_t, 9> correctionMatrixQ16{};
};

struct GainCode {
    std::uint32_t gainQ16 = 0;
    std::uint32_t code = 0;
};

/// Over a run of codes, gain = (numeratorSlope x code + numeratorOffset) / (denominatorSlope x code +
/// denominatorOffset).
struct GainSegment {
    std::uint32_t lowestGainQ16 = 0;
    std::uint32_t gainLimitQ16 = 0; ///< exclusive
    std::uint32_t lowestCode = 0;
    std::uint32_t highestCode = 0;
    std::uint32_t codeStep = 0;
    std::int16_t numeratorSlope = 0;
    std::int16_t numeratorOffset = 0;
    std::int16_t denominatorSlope = 0;
    std::int16_t denominatorOffset = 0;
};

/// Record 19.
struct AnalogGainModel {
    enum class Kind : std::uint16_t { Segments = 1, Table = 2 };

    Kind kind = Kind::Segments;
    std::vector<GainSegment> segments;
    std::vector<GainCode> table;
};

/// Record 20. The defaults are a sensor without digital gain.
struct DigitalGainModel {
    std::uint16_t lowestCode = 256;
    std::uint16_t highestCode = 256;
    std::uint8_t codeStep = 1;
    std::uint8_t fractionBits = 8;
    bool usesTable = false;
    std::vector<GainCode> table; ///< empty when the record does not hold it, even with usesTable
};

/// A record that is absent or was refused is an empty optional or an empty vector.
struct Characterisation {
    std::optional<SensorFormat> sensor;               ///< 2
    std::vector<BlackLevel> blackLevels;              ///< 3
    std::optional<std::uint16_t> baseIso;             ///< 7; may be 0
    std::optional<Shading> shading;                   ///< 10
    std::optional<GoldenShading> goldenShading;       ///< 11
    std::optional<std::array<float, 5>> distortion;   ///< 12; any bit pattern, NaN included
    std::optional<Optics> optics;                     ///< 13
    std::optional<ChromaticityResponse> chromaticity; ///< 15
    std::optional<FlashChromaticity> flash;           ///< 16
    std::optional<BayerOrder> nvmOrder;               ///< 17
    std::vector<LightSource> lightSources;            ///< 18
    std::optional<AnalogGainModel> analogGain;        ///< 19
    std::optional<DigitalGainModel> digitalGain;      ///< 20
};

/// A deep copy that outlives `sections`. Null gives a characterisation without any record.
Characterisation decodeCharacterisation(const qv_cmc_sections* sections);

} // namespace qv::tuning
