/*
 * Loads the plug-in's DLL, creates transforms through its class factory, and drives one of them as
 * a capture pipeline would. PluginLibrary finds the exported entry points by name, and PinHost
 * takes a transform from it, connects it to a device source, negotiates types and moves samples
 * through. Failures become exceptions through check, except in push and pull, whose result the
 * caller judges.
 */
#include "sim/windows/host.h"

namespace sim {

std::wstring programFolder()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::wstring program = path;
    // Without a backslash rfind gives npos, and npos + 1 is 0, so the folder is then empty.
    return program.substr(0, program.rfind(L'\\') + 1);
}

EncoderControls& encoderControls()
{
    // Loaded at the first call only. Windows keeps one instance of a DLL per path in a process, so
    // these controls also act on encoders that others create from the same file.
    static const PluginLibrary library(programFolder() + L"libjpegencoder.dll");
    return *library.exported<EncoderControls*()>("GetEncoderControls")();
}

PluginLibrary::PluginLibrary(const std::wstring& path) : module_(LoadLibraryW(path.c_str()))
{
    check(module_ ? S_OK : HRESULT_FROM_WIN32(GetLastError()), "LoadLibrary");
}

void* PluginLibrary::address(const char* name) const
{
    const FARPROC function = GetProcAddress(module_, name);
    check(function ? S_OK : HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND), name);
    return reinterpret_cast<void*>(function);
}

ComPtr<IClassFactory> PluginLibrary::classObject(REFCLSID classId) const
{
    ComPtr<IClassFactory> factory;
    check(exported<decltype(DllGetClassObject)>("DllGetClassObject")(classId, IID_PPV_ARGS(factory.GetAddressOf())),
          "DllGetClassObject");
    return factory;
}

ComPtr<IMFTransform> PluginLibrary::createTransform() const
{
    ComPtr<IMFTransform> transform;
    check(classObject(CLSID_Plugin)->CreateInstance(nullptr, IID_PPV_ARGS(transform.GetAddressOf())), "CreateInstance");
    return transform;
}

bool PluginLibrary::canUnload() const
{
    return exported<decltype(DllCanUnloadNow)>("DllCanUnloadNow")() == S_OK;
}

PinHost::PinHost(ComPtr<IMFTransform> transform, DeviceSource& source, DWORD streamId)
    : transform_(std::move(transform))
{
    // The source has to be connected before the first question about types, since that question
    // sets the transform up. The type itself is dropped.
    source.connect(transform_.Get(), streamId);
    ComPtr<IMFMediaType> first;
    check(transform_->GetInputAvailableType(0, 0, &first), "setting up the transform");
}

ComPtr<IAdvCIExtControl> PinHost::control() const
{
    ComPtr<IAdvCIExtControl> found;
    check(query<IAdvCIExtension>(transform_.Get())->GetExtControl(&found), "GetExtControl");
    return found;
}

std::vector<Format> PinHost::outputFormats() const
{
    std::vector<Format> formats;
    // Taking the address of the ComPtr releases the type of the round before. The first index that
    // fails ends the list.
    for (ComPtr<IMFMediaType> type; SUCCEEDED(transform_->GetOutputAvailableType(0, formats.size(), &type));)
        formats.push_back(formatOf(type.Get()));
    return formats;
}

ComPtr<IMFMediaType> PinHost::outputType(const Format& format) const
{
    // The loop has no bound of its own: past the last offered type the call fails, and check
    // throws.
    for (DWORD index = 0;; ++index) {
        ComPtr<IMFMediaType> type;
        check(transform_->GetOutputAvailableType(0, index, &type), "finding the output type");
        if (formatOf(type.Get()) == Format{format.subtype, format.width, format.height})
            return type;
    }
}

Format PinHost::choose(const Format& format)
{
    check(transform_->SetOutputType(0, outputType(format).Get(), 0), "SetOutputType");
    ComPtr<IMFMediaType> input;
    // Read after the output type is set, because that choice determines the input.
    check(transform_->GetInputCurrentType(0, &input), "GetInputCurrentType");
    return formatOf(input.Get());
}

HRESULT PinHost::pull(ComPtr<IMFSample>& sample)
{
    // No sample is supplied, so the transform has to bring its own. The caller's pointer then
    // takes over that reference without adding another.
    MFT_OUTPUT_DATA_BUFFER output{};
    DWORD status = 0;
    const HRESULT result = transform_->ProcessOutput(0, 1, &output, &status);
    *sample.ReleaseAndGetAddressOf() = output.pSample;
    return result;
}

ComPtr<IMFSample> PinHost::pass(const ComPtr<IMFSample>& sample)
{
    ComPtr<IMFSample> result;
    check(push(sample), "ProcessInput");
    check(pull(result), "ProcessOutput");
    return result;
}

} // namespace sim
