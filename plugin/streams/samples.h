// Making and marking samples.
#pragma once

#include "common/byte_reader.h"
#include "plugin/platform/media_type.h"

#include <initializer_list>

namespace qv::plugin {

/// A new sample with one buffer, which holds the given parts one after another.
HRESULT CreateSampleFromBytes(std::initializer_list<Bytes> parts, ComPtr<IMFSample>& sample);

/// In units of 100 ns; 0 when the sample has no time stamp.
LONGLONG timeOf(IMFSample* sample);

/// Copies duration and time stamp, where there are any.
void copyTiming(IMFSample* source, IMFSample* destination);

/// Pixels that somebody keeps locked.
struct StillImage {
    StreamFormat format = StreamFormat::Other;
    FrameSize size;
    const std::uint8_t* firstRow = nullptr;
    LONG stride = 0;
};

/// Reduces an NV12 or YUY2 still as the driver's code says, and attaches the result, as NV12, to `sample`.
HRESULT AttachPhotoThumbnail(IMFSample* sample, const StillImage& still, std::uint32_t downscaleCode);

/// Notes in the capture metadata whether this is the frame that was lit by the flash. `flashTime` is 0 for none.
HRESULT SetPhotoFrameFlash(IMFSample* sample, LONGLONG flashTime);

/// Halves an NV12 or YUY2 still in both directions. The rows of `halved` have no padding.
HRESULT ScaledCopy(const StillImage& still, std::vector<std::uint8_t>& halved);

} // namespace qv::plugin
