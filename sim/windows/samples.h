// Samples as a driver delivers them. Their memory ends at a guard page, so reading or writing past it faults.
#pragma once

#include "sim/windows/device_source.h"

#include <cstdint>
#include <span>
#include <vector>

namespace sim {

using FrameBytes = std::vector<std::uint8_t>;

/// The duration of every sample made here, in units of 100 ns.
inline constexpr LONGLONG kFrameDuration = 333'333;

/// A sample with one plain buffer that holds exactly `bytes`.
ComPtr<IMFSample> makeSample(std::span<const std::uint8_t> bytes, LONGLONG time = 0);

/// A sample with one 2-D buffer: the rows of `packed`, each `rowBytes` long, laid out `pitch` apart.
ComPtr<IMFSample> make2DSample(std::span<const std::uint8_t> packed, int rowBytes, int pitch, LONGLONG time = 0);

/// The contents of a buffer; of a 2-D buffer, its rows without their padding.
FrameBytes bytesOf(IMFMediaBuffer* buffer);
FrameBytes bytesOf(IMFSample* sample);

struct Thumbnail {
    Format format{};
    FrameBytes pixels; ///< empty when the still has no thumbnail
};
Thumbnail thumbnailOf(IMFSample* still);

/// The flash flag of a still's capture metadata. Throws when there is none.
bool flashFlagOf(IMFSample* still);

} // namespace sim
