#include "sim/tuning/white_balance_record.h"

namespace sim {
namespace {

// Half the width of each band, as a share of the ratios.
constexpr double kInnerBand = 0.025;
constexpr double kMiddleBand = 0.05;
constexpr double kOuterBand = 0.1;

// A manual temperature selects an interval of the locus, and the bands reach 0.6 of one beyond it. This locus is 470
// mired long, so each of the library's usual 27 intervals is halved. A search spans twice as many, and so as far.
constexpr int kLocusPoints = 55;
constexpr int kSearchIntervals = 8;

std::int64_t q8(double value)
{
    return fixedPoint(value, 8);
}

void writeRatios(ByteWriter& out, const WhitePoint& point, double factor = 1)
{
    out.u16s({fixedPoint(point.redPerGreen * factor, 10), fixedPoint(point.bluePerGreen * factor, 10)});
}

void writeSettings(ByteWriter& out)
{
    using namespace white_balance_offset;
    constexpr int kCorrectedFromNvm = 3;
    out.at(kLevel).u16(kCorrectedFromNvm);
    out.at(kMargins).u16s({0, 0, 0, 0});
    out.u16s({q8(1), 4500});            // share of the refined point, first temperature
    out.u16s({3, 3, q8(0.4)});          // usable cells: saturation, dark level and its growth with gain
    out.u16s({q8(1), q8(1), q8(1), 8}); // smoothing: three windows in seconds, fewest frames
    out.u16(fixedPoint(0.45, 16));      // weight of grey world
    out.at(kBoxWidening).u16s({q8(1.6), 10});
    out.at(kLocusPointCount).u16(kLocusPoints);
    out.u16s({q8(1.2), q8(1.6), 0}); // extension of the middle and outer bands, gamut threshold
    out.at(kGamutCeiling).u16s({q8(1.45), 0, q8(0.125)});
    out.u16s({kSearchIntervals, kSearchIntervals});                       // search length, and its least
    out.u16s({fixedPoint(0.2, 16), fixedPoint(0.08, 16)}).u8(10).u8(100); // cell weights by band and by level
    out.u16s({q8(0.2), q8(0.4)});                                         // skin distances
}

void writeLocus(ByteWriter& out, const WhiteBalanceTables::Locus& locus, const WhiteBalanceTables& tables)
{
    out.u32(locus.brightness).u16(std::ssize(tables.kelvins));
    for (const int kelvin : tables.kelvins) {
        const WhitePoint white = tables.whitePointAt(kelvin);
        out.u16(kelvin);
        for (const double halfWidth : {kMiddleBand, kOuterBand, kInnerBand}) {
            writeRatios(out, white, locus.magentaFactor * (1 - halfWidth));
            writeRatios(out, white, locus.magentaFactor * (1 + halfWidth));
        }
    }
}

void writeExtension(ByteWriter& out)
{
    out.u16(1);                     // correct skin
    out.u16s({q8(1.3), q8(3.2)});   // brightening by the flash
    out.u16s({q8(0.05), 8});        // hold: grey evidence, frames
    out.u16s({q8(0.05), q8(0.45)}); // convergence
    out.u16s({5000, 7000, 5500, 9000, 6000, 7000, 2700, 5500, 2700, 3100, 2700, 3000, 2700, 6000, 2700, 6500});
}

} // namespace

TuningRecord whiteBalanceRecord(const WhiteBalanceTables& tables)
{
    ByteWriter out = recordBody();
    writeSettings(out);
    out.at(white_balance_offset::kTableCounts);
    out.u16s({std::ssize(tables.brightnessRanges), std::ssize(tables.loci), std::ssize(tables.skinColours),
              std::ssize(tables.preferences)});
    for (const auto& range : tables.brightnessRanges)
        out.u32(range.brightness).u16s({range.lowestKelvin, range.highestKelvin});
    for (const auto& locus : tables.loci)
        writeLocus(out, locus, tables);
    for (const WhitePoint& colour : tables.skinColours)
        writeRatios(out, colour);
    for (const auto& preference : tables.preferences) {
        out.u32s({preference.dimBrightness, preference.brightBrightness}).u16(preference.kelvin);
        writeRatios(out, preference.tint);
        out.u16s({preference.dimPercent, preference.brightPercent});
    }
    writeExtension(out);
    return {0x104, 101, out.bytes()};
}

} // namespace sim
