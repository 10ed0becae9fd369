// Conversions between packed 4:2:2 (YUY2) and 4:2:0 (NV12, I420). Strides are in bytes; the planes must not overlap.
//
// Going to 4:2:0 keeps the chroma of the even rows; coming back, each chroma sample serves both rows of its pair.
#pragma once

#include <cstdint>

namespace qv::plugin {

/// The destination holds height + ceil(height / 2) rows.
void ConvertYuy2ToNv12(std::uint8_t* destination, int destinationStride, const std::uint8_t* source, int sourceStride,
                       int width, int height);

/// The destination holds height + ceil(height / 2) rows.
void ConvertYuy2ToI420(std::uint8_t* destination, int destinationStride, const std::uint8_t* source, int sourceStride,
                       int width, int height);

/// The last column of an odd width and the last row of an odd height are left as they are.
void ConvertI420ToYuy2(std::uint8_t* destination, int destinationStride, const std::uint8_t* source, int sourceStride,
                       int width, int height);

void copyRows(std::uint8_t* destination, int destinationStride, const std::uint8_t* source, int sourceStride,
              int rowBytes, int rows);

} // namespace qv::plugin
