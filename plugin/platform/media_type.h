// What the plug-in needs to know of a media type.
#pragma once

#include "plugin/platform/win32.h"

#include <cstdint>

namespace qv::plugin {

enum class StreamFormat { Other, Yv12, Nv12, Yuy2, RawBayer, Jpeg };

struct FrameSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    bool operator==(const FrameSize&) const = default;
};

StreamFormat ClassifyMediaType(IMFMediaType* type);

/// Leaves `size` as it is on failure.
HRESULT getFrameSize(IMFMediaType* type, FrameSize& size);

HRESULT describeFrames(IMFMediaType* type, const GUID& majorType, const GUID& subtype, FrameSize size);

/// Bytes from one row to the next in a plain buffer; negative for a bottom-up image. When the type does not say, the
/// stride is worked out from subtype and width and stored on the type.
HRESULT GetDefaultStride(IMFMediaType* type, LONG* stride);

/// Whether two types agree in all but their user data.
bool typesMatch(IMFMediaType* type, IMFMediaType* other);

/// MF_MT_SAMPLE_SIZE; 0 without a type or without that attribute.
DWORD sampleSizeOf(IMFMediaType* type);

/// Writes size and format to the trace, after `occasion`.
void traceMediaType(const char* occasion, IMFMediaType* type);

} // namespace qv::plugin
