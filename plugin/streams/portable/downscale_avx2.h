// The rows of DownscaleBox for processors with AVX2, which alone may run this code.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv::plugin::avx2 {

/// Reduces a row of blocks of one channel, or of two interleaved ones, to `outputBytes` averages.
/// False, and nothing is written, when the row is too short to fill a vector.
bool reduceRow(int edge, int channels, const std::uint8_t* source, std::ptrdiff_t stride, std::uint8_t* output,
               int outputBytes);

} // namespace qv::plugin::avx2
