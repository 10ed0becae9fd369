// The Windows, Media Foundation and Kernel Streaming declarations that the plug-in uses, in an order that compiles,
// and the few that MinGW's headers lack.
#pragma once

#include <windows.h>

#include <mfapi.h>
#include <mferror.h>
#include <mfidl.h>
#include <mftransform.h>
#include <strmif.h>
#include <wrl/client.h>

#include <ks.h>
#include <ksmedia.h>
#include <ksproxy.h>

/// Tells a component which work queue its pipeline runs on.
struct IMFRealTimeClientEx : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE RegisterThreadsEx(DWORD* taskIndex, LPCWSTR className, LONG basePriority) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnregisterThreads() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetWorkQueueEx(DWORD workQueue, LONG basePriority) = 0;
};

__CRT_UUID_DECL(IMFRealTimeClientEx, 0x03910848, 0xAB16, 0x4611, 0xB1, 0x00, 0x17, 0xB8, 0x8A, 0xE2, 0xF2, 0x48)
__CRT_UUID_DECL(IKsControl, 0x28F54685, 0x06FD, 0x11D2, 0xB2, 0x7A, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96)

namespace qv::plugin {

/// MinGW's has two faults: Attach adds a reference, and a move assignment leaves its source holding the object.
using Microsoft::WRL::ComPtr;

/// A GUID from its registry form, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}". A malformed one does not compile.
consteval GUID makeGuid(const char (&text)[39])
{
    const auto hex = [&](int first, int digits) {
        unsigned long value = 0;
        for (int i = first; i < first + digits; ++i) {
            const int letter = text[i] | 0x20;
            const bool isDigit = text[i] >= '0' && text[i] <= '9';
            if (!isDigit && (letter < 'a' || letter > 'f'))
                throw "not a hexadecimal digit";
            value = value * 16 + (isDigit ? text[i] - '0' : letter - 'a' + 10);
        }
        return value;
    };
    GUID guid{hex(1, 8), static_cast<WORD>(hex(10, 4)), static_cast<WORD>(hex(15, 4)), {}};
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = static_cast<BYTE>(hex((i < 2 ? 20 : 21) + 2 * i, 2));
    return guid;
}

inline constexpr GUID PINNAME_IMAGE = makeGuid("{38A0CD98-D49B-4CE8-B48A-344667A17830}");
inline constexpr GUID KSPROPERTYSETID_ExtendedCameraControl = makeGuid("{1CB79112-C0D2-4213-9CA6-CD4FDB927972}");

inline constexpr GUID MF_DEVICESTREAM_STREAM_CATEGORY = makeGuid("{2939E7B8-A62E-4579-B674-D4073DFABBBA}");
inline constexpr GUID MF_DEVICESTREAM_STREAM_ID = makeGuid("{11BD5120-D124-446B-88E6-17060257FFF9}");
inline constexpr GUID MF_DEVICESTREAM_EXTENSION_PLUGIN_CONNECTION_POINT =
    makeGuid("{37F9375C-E664-4EA4-AAE4-CB6D1DACA1F4}");

inline constexpr GUID MFSampleExtension_PhotoThumbnail = makeGuid("{74BBC85C-C8BB-42DC-B586-DA17FFD35DCC}");
inline constexpr GUID MFSampleExtension_PhotoThumbnailMediaType = makeGuid("{61AD5420-EBF8-4143-89AF-6BF25F672DEF}");
inline constexpr GUID MFSampleExtension_CaptureMetadata = makeGuid("{2EBE23A8-FAF5-444A-A6A2-EB810880AB5D}");
inline constexpr GUID MF_CAPTURE_METADATA_PHOTO_FRAME_FLASH = makeGuid("{0F9DD6C6-6003-45D8-BD59-F1F53E3D04E8}");

} // namespace qv::plugin
