// The capture pipeline's side of the plug-in. Whatever does not return an HRESULT throws when it fails.
//
//     sim::Platform platform;
//     sim::PluginLibrary dll;
//     auto source = sim::make<sim::DeviceSource>(driver, pins);
//     sim::PinHost image(dll.createTransform(), *source.Get(), 1);
//     image.choose({MFImageFormat_JPEG, 1920, 1080});
//     const sim::FrameBytes jpeg = sim::bytesOf(image.pass(sim::makeSample(nv12)).Get());
#pragma once

#include "sim/windows/jpeg_encoder/controls.h"
#include "sim/windows/samples.h"

#include <string>

namespace sim {

/// The folder of the running program, with a closing backslash. The DLLs lie there too.
std::wstring programFolder();

/// Loads the stand-in encoder for the rest of the process, and gives its controls.
EncoderControls& encoderControls();

/// The plug-in's DLL, used without registration, so that programs can run side by side. It stays loaded.
class PluginLibrary {
public:
    explicit PluginLibrary(const std::wstring& path = programFolder() + L"ZarvelCameraPlugin.dll");

    ComPtr<IClassFactory> classObject(REFCLSID classId) const;
    ComPtr<IMFTransform> createTransform() const;
    bool canUnload() const;
    HMODULE module() const { return module_; }

    template <typename Function>
    Function* exported(const char* name) const
    {
        return reinterpret_cast<Function*>(address(name));
    }

private:
    void* address(const char* name) const;

    HMODULE module_;
};

/// One device transform, loaded on one pin.
class PinHost {
public:
    /// Connects the transform and asks it for a first type, which sets it up.
    PinHost(ComPtr<IMFTransform> transform, DeviceSource& source, DWORD streamId);

    IMFTransform* operator->() const { return transform_.Get(); }
    ComPtr<IAdvCIExtControl> control() const;

    std::vector<Format> outputFormats() const;
    ComPtr<IMFMediaType> outputType(const Format& format) const;
    /// Sets the offered output type of that subtype and size, and returns the format that the pin must now deliver.
    Format choose(const Format& format);

    HRESULT push(const ComPtr<IMFSample>& sample) { return transform_->ProcessInput(0, sample.Get(), 0); }
    HRESULT pull(ComPtr<IMFSample>& sample);
    /// Pushes a sample and pulls what comes of it.
    ComPtr<IMFSample> pass(const ComPtr<IMFSample>& sample);

private:
    ComPtr<IMFTransform> transform_;
};

} // namespace sim
