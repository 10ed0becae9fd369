// Stand-ins for the five HDR programs of the ISP.
//
// They reach everything through their parameter block and table block, and check every extent that those declare.
// Pyramids and warping do what the host relies on. Ghost detection, fusion and post-processing are simple plausible
// ones: they prove the host's side of the pipe, and say nothing of the picture that the firmware would make.
#pragma once

#include "sim/hdr/device_memory.h"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace sim {

/// The values are the resource indices.
enum class HdrProgram { Deghost = 1, Fusion, Multires, Warp, Postproc };

/// A stand-in's firmware image is any bytes that contain its name.
std::string_view nameOf(HdrProgram program);
std::optional<HdrProgram> programNamedIn(std::span<const std::uint8_t> firmware);

/// `tables` is empty when none was bound. Throws DeviceViolation.
void runProgram(HdrProgram program, DeviceMemory& memory, std::span<const std::uint32_t> parameters,
                std::span<const std::uint8_t> tables);

/// What the pyramid program makes of a packed luma plane, with rows rounded up to 32 bytes.
std::vector<std::uint8_t> makePyramid(std::span<const std::uint8_t> luma, int width, int height,
                                      const std::array<std::int32_t, 256>& tones, int levelCount);

} // namespace sim
