/*
 * Builds the image-processing records and puts them into a tuning. Three are fixed tables; the
 * others come from byGain, which pairs one set of values for unity gain with one for a gain of
 * sixteen.
 */
#include "sim/tuning/isp_records.h"

#include "sim/camera/colour.h"

namespace sim {
namespace {

constexpr std::uint8_t kVersion = 100;

TuningRecord toneCurve()
{
    constexpr int kEntries = 257;
    // An odd count puts the last input at 256 / 256, exactly 1, so the curve includes both ends.
    ByteWriter body = recordBody().u16(kEntries);
    for (int i = 0; i < kEntries; ++i)
        body.u16(std::lround(4095 * srgbEncode(static_cast<float>(i) / (kEntries - 1))));
    return {0x144, kVersion, body.bytes()};
}

/// One table, for any light. Without this record the hue control and the hue effects do nothing.
TuningRecord hueTables()
{
    constexpr int kSectors = 16;
    constexpr int kForLight = 0;
    constexpr int kAnyTemperature = 0;
    ByteWriter body = recordBody().u16(1).u16(kForLight).u16(kAnyTemperature);
    // The same four words go to each sector, so no hue is treated differently from another.
    for (int sector = 0; sector < kSectors; ++sector)
        body.u16s({8192, 0, 0, 8192});
    return {0x145, kVersion, body.bytes()};
}

/// Six gains of 1, their exponent and four knees. Without this record the saturation control does nothing.
TuningRecord saturation()
{
    return {0x14C, kVersion,
            recordBody().u16s({4096, 4096, 4096, 4096, 4096, 4096}).u16(1).u16s({1024, 2048, 6144, 7168}).bytes()};
}

// Gains have 8 fraction bits, so the two points are 256 and 4096. The record stores no list
// length, so both lists must be equally long and in the same field order.
TuningRecord byGain(std::uint16_t id, std::initializer_list<std::int64_t> atUnity,
                    std::initializer_list<std::int64_t> atSixteen)
{
    return {id, kVersion, recordBody().u16(2).u16(256).u16s(atUnity).u16(16 * 256).u16s(atSixteen).bytes()};
}

} // namespace

// Goes through set, so a second call replaces these records instead of doubling them.
void addIspRecords(Tuning& tuning)
{
    tuning.set(toneCurve()).set(hueTables()).set(saturation());
    tuning.set(byGain(0x146, {8192, 4096}, {4096, 2048}));
    tuning.set(byGain(0x147, {8192, 8192, 512, 128, 128}, {24576, 24576, 1024, 256, 256}));
    tuning.set(byGain(0x148, {8192, 256, 2048}, {4096, 1024, 1024}));
    tuning.set(byGain(0x149, {1000, 1000, 1000, 1000}, {500, 500, 500, 500}));
    // Negative limits come out in two's complement: -8191 is written as 0xE001.
    tuning.set(byGain(0x14A, {4096, 4096, 4096, 4096, 8191, 8191, -8191, -8191},
                      {2048, 2048, 2048, 2048, 4096, 4096, -4096, -4096}));
    tuning.set(byGain(0x14E, {16384, 32, 32}, {49152, 64, 64}));
    tuning.set(byGain(0x14F, {0}, {512}));
    tuning.set(byGain(0x152, {0, 0, 100, 100, 100, 50, 50, 50}, {256, 256, 40, 40, 40, 20, 20, 20}));
}

} // namespace sim
