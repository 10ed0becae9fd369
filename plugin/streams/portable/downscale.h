// Reduces a YUV frame by averaging square blocks of samples, each channel on its own.
#pragma once

#include <cstdint>

namespace qv::plugin {

enum class DownscaleLayout : std::int32_t { None = 0, SemiPlanar420 = 1, Packed422 = 2 };

struct DOWNSCALE_DESC {
    DownscaleLayout layout = DownscaleLayout::None;
    std::int32_t factorCode = 0; ///< 1, 2, 4 or 8: half the edge of a block
    const std::uint8_t* source = nullptr;
    std::uint8_t* destination = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t sourceStride = 0;
};

/// What DownscaleBox writes. Only whole pairs of blocks are reduced, so width and height are even.
struct DownscaledSize {
    int width = 0;
    int height = 0;
    int stride = 0; ///< bytes; follows from the source's full width, so it can exceed a row and be odd
    int rows = 0;   ///< of all planes together
};

/// All zero for a layout, a factor or a size that cannot be reduced. The pointers are not looked at.
DownscaledSize downscaledSize(const DOWNSCALE_DESC& frame);

/// Each includes those before it, and all give the same bytes.
enum class InstructionSet { Plain, Sse2, Avx2 };

InstructionSet bestInstructionSet();

/// False, and nothing is written, for a null pointer, an unknown layout or an unknown factor.
/// Source and destination must not overlap, and the processor must have `instructions`.
bool DownscaleBox(const DOWNSCALE_DESC& frame, InstructionSet instructions = bestInstructionSet());

/// The factor code for the thumbnail of a still: the driver's, but held back so that small stills keep enough lines.
/// 0 when the driver's code is unknown.
int thumbnailFactorCode(std::uint32_t driverCode, int stillHeight);

} // namespace qv::plugin
