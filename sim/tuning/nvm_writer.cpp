/*
 * Serialises an Nvm field by field and closes it with a CRC over the bytes before it. Values are
 * grouped by field first, then by orientation or light.
 */
#include "sim/tuning/nvm_writer.h"

namespace sim {
namespace {

void writeShading(ByteWriter& out, const Nvm::Light& light)
{
    out.u8(light.gainBits);
    for (const std::vector<double>& grid : light.shadingGains) {
        for (const double gain : grid) {
            // Stores the excess over 1: with 10 bits a gain of 1.5 is 512 in a u16, with 8 bits it
            // is 128 in a byte, where a gain of 2 would wrap to 0.
            const std::int64_t value = fixedPoint(gain - 1, light.gainBits);
            light.gainBits > 8 ? out.u16(value) : out.u8(value);
        }
    }
}

} // namespace

ByteVector Nvm::image() const
{
    ByteWriter out;
    out.u8(versionMajor).u8(versionMinor).u8(std::ssize(focus)).u8(0).u8(actuatorBits);
    for (const auto position : {&Focus::nearTarget, &Focus::farTarget, &Focus::start, &Focus::end}) {
        for (const Focus& orientation : focus)
            out.u16(orientation.*position);
    }
    out.u8(std::ssize(lights));
    // Maps 0.27 to 0 and 0.49 to 255, so 0.325 becomes 64.
    for (const auto axis : {&Light::x, &Light::y}) {
        for (const Light& light : lights)
            out.u8(std::lround((light.*axis - 0.27) / 0.22 * 255));
    }
    out.u8(gridWidth).u8(gridHeight);
    // A zero dimension leaves out the gain bits as well as the grids.
    if (gridWidth != 0 && gridHeight != 0) {
        for (const Light& light : lights)
            writeShading(out, light);
    }
    for (std::size_t channel = 0; channel < 4; ++channel) {
        for (const Light& light : lights)
            out.u16(light.sensitivities[channel]);
    }
    return out.u16(crc16(out.bytes())).bytes();
}

std::uint16_t crc16(std::span<const std::uint8_t> bytes)
{
    // Starts from 0, so empty input gives 0.
    unsigned crc = 0;
    for (const std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return static_cast<std::uint16_t>(crc);
}

} // namespace sim
