// The built DLL as a COM server.
#include "plugin/platform/registrar.h"
#include "tests/plugin/doubles/doubles.h"

#include <gtest/gtest.h>

#include <thread>

namespace doubles {
namespace {

using namespace std::string_literals;

const std::wstring kPluginKey = L"CLSID\\{5CDB3151-134C-4622-8E44-FAA9158D2F4C}";
const std::wstring kKsPluginId = L"{FEB9695C-C7DF-4d40-8019-00FA047288FF}";
const std::wstring kLibraryId = L"{B9203556-CFBB-4023-87C9-E42A86BD48B3}";
const std::wstring kControlId = L"{826230C0-DB5C-43D3-AE9A-7E767B06E6CB}";
const std::wstring kExtensionId = L"{E3AA60BE-6C7C-4CBF-8C76-ABE34432F817}";
const std::wstring kMediaInterfaces = L"SYSTEM\\CurrentControlSet\\Control\\MediaInterfaces";

// Reads a string value, or the key's default value when name is null. The buffer starts as
// "(missing)", so an absent key fails the comparison with a readable text.
std::wstring textAt(HKEY root, const std::wstring& key, const wchar_t* name = nullptr)
{
    wchar_t text[MAX_PATH] = L"(missing)";
    DWORD size = sizeof text;
    RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, text, &size);
    return text;
}

bool exists(HKEY root, const std::wstring& key)
{
    HKEY opened = nullptr;
    // The && stops at a failed open, so only a handle that was really opened is closed.
    return RegOpenKeyW(root, key.c_str(), &opened) == ERROR_SUCCESS && RegCloseKey(opened) == ERROR_SUCCESS;
}

void expectKeys(const std::wstring& dll)
{
    const std::wstring ksPluginKey = L"CLSID\\" + kKsPluginId;
    // Both interfaces name the control's id as their proxy class, which is why that id is also
    // looked for under CLSID after removal. CurVer leads from the ProgID without a version to the
    // one with it.
    const std::pair<std::wstring, std::wstring> defaults[] = {
        {kPluginKey, L"Plugin Class"},
        {ksPluginKey, L"KSPlugin Class"},
        {ksPluginKey + L"\\ProgID", L"CIPluginLib.KSPlugin.1"},
        {ksPluginKey + L"\\VersionIndependentProgID", L"CIPluginLib.KSPlugin"},
        {L"CIPluginLib.KSPlugin.1", L"KSPlugin Class"},
        {L"CIPluginLib.KSPlugin.1\\CLSID", kKsPluginId},
        {L"CIPluginLib.KSPlugin", L"KSPlugin Class"},
        {L"CIPluginLib.KSPlugin\\CLSID", kKsPluginId},
        {L"CIPluginLib.KSPlugin\\CurVer", L"CIPluginLib.KSPlugin.1"},
        {L"Interface\\" + kControlId + L"\\ProxyStubClsid32", kControlId},
        {L"Interface\\" + kExtensionId + L"\\ProxyStubClsid32", kControlId},
    };
    for (const auto& [key, text] : defaults)
        EXPECT_EQ(textAt(HKEY_CLASSES_ROOT, key), text);
    for (const std::wstring& key : {kPluginKey, ksPluginKey}) {
        EXPECT_EQ(textAt(HKEY_CLASSES_ROOT, key + L"\\InprocServer32"), dll);
        EXPECT_EQ(textAt(HKEY_CLASSES_ROOT, key + L"\\InprocServer32", L"ThreadingModel"), L"Both");
        EXPECT_EQ(textAt(HKEY_CLASSES_ROOT, key + L"\\TypeLib"), kLibraryId);
        EXPECT_EQ(textAt(HKEY_CLASSES_ROOT, key + L"\\Version"), L"1.0");
    }

    const std::wstring handler = kMediaInterfaces + L"\\" + kKsPluginId;
    EXPECT_EQ(textAt(HKEY_LOCAL_MACHINE, handler), L"Zarvel Camera Imaging Control plug-in");
    // Starts as something other than the expected GUID_NULL, so that a failed read cannot pass.
    GUID iid = IID_IUnknown;
    DWORD size = sizeof iid;
    RegGetValueW(HKEY_LOCAL_MACHINE, handler.c_str(), L"IID", RRF_RT_REG_BINARY, nullptr, &iid, &size);
    EXPECT_EQ(iid, GUID_NULL);
}

// Finds the library through the registry, so the install must have run. A failed ASSERT leaves
// only this helper, and the caller carries on.
void expectTypeLibrary()
{
    ComPtr<ITypeLib> library;
    ASSERT_EQ(LoadRegTypeLib(sim::guid(kLibraryId.c_str()), 1, 0, 1033, &library), S_OK);
    // Each name is copied into a wstring because IsName takes a writable buffer and may change its
    // letter case.
    for (std::wstring name : {L"Plugin", L"KSPlugin", L"IAdvCIExtension", L"IInspectable", L"GetMuteMode",
                              L"SCENE_MODE_BACKLIT", L"COLORFX_Sepia", L"ADVCI_FEATURE_ID", L"JPEG_QUALITY_LEVEL"}) {
        BOOL found = FALSE;
        library->IsName(name.data(), 0, &found);
        EXPECT_TRUE(found) << std::string(name.begin(), name.end());
    }
}

// Goes through CoCreateInstance, so the classes must be registered. Plugin refuses an outer
// object, whereas KSPlugin needs one and does not accept the camera source in that role.
void expectCreationRules(const Camera& camera)
{
    const auto create = [](REFCLSID classId, IUnknown* outer, REFIID iid) {
        ComPtr<IUnknown> object;
        const HRESULT result = CoCreateInstance(classId, outer, CLSCTX_INPROC_SERVER, iid, &object);
        EXPECT_EQ(SUCCEEDED(result), object.Get() != nullptr);
        return result;
    };
    const auto proxy = sim::make<sim::KsProxy>(camera.driver.Get());
    EXPECT_EQ(create(CLSID_Plugin, nullptr, IID_IMFTransform), S_OK);
    EXPECT_EQ(create(CLSID_Plugin, proxy->identity(), IID_IUnknown), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(create(CLSID_KSPlugin, nullptr, IID_IUnknown), E_FAIL);
    EXPECT_EQ(create(CLSID_KSPlugin, camera.source->identity(), IID_IUnknown), E_FAIL) << "inside a transform";
    // COM lets an outer object ask only for IUnknown at creation, so another interface is refused
    // even with the right outer object.
    EXPECT_EQ(create(CLSID_KSPlugin, proxy->identity(), IID_IAdvCIExtControl), CLASS_E_NOAGGREGATION);
    // Type 2 makes creation fail with a code that no other case here gives, which shows that it
    // got as far as the driver. It is set back because later steps use the same camera.
    camera.driver->cameraType = 2;
    EXPECT_EQ(create(CLSID_KSPlugin, proxy->identity(), IID_IUnknown), E_OUTOFMEMORY) << "it has asked the driver";
    camera.driver->cameraType = 0;
}

// Hands the extension to a thread in its own single-threaded apartment and calls it there through
// the registered proxies. The pin stays open until that thread has ended, so the object outlives
// the remote calls.
void expectCallsAcrossApartments(const Camera& camera)
{
    const sim::PinHost pin = camera.open(0);
    const auto extension = sim::query<IAdvCIExtension>(pin.operator->());
    IStream* marshalled = nullptr;
    ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IAdvCIExtension, extension.Get(), &marshalled), S_OK);
    const void* direct = pin.control().Get();

    // Being a separate lambda, it releases its proxies before CoUninitialize, even when an ASSERT
    // returns early. It can run only once, as unmarshalling releases the stream.
    const auto callThroughProxies = [&] {
        ComPtr<IAdvCIExtension> remote;
        ComPtr<IAdvCIExtControl> control;
        ASSERT_EQ(CoGetInterfaceAndReleaseStream(marshalled, IID_IAdvCIExtension, &remote), S_OK);
        ASSERT_EQ(remote->GetExtControl(&control), S_OK);
        // A different address shows that a proxy came back and not the raw pointer.
        EXPECT_NE(control.Get(), direct);
        ADVCI_SCENE_MODE scene{};
        EXPECT_EQ(control->SetSceneMode(SCENE_MODE_SUNSET), S_OK);
        EXPECT_EQ(control->GetSceneMode(&scene), S_OK);
        EXPECT_EQ(scene, SCENE_MODE_SUNSET);
        EXPECT_EQ(control->SetFeature(FID_VIDEO_STABLIZATION, TRUE), S_OK);
        // The low half of 0x10001 is 1, so a proxy that carried just 16 bits of the enum would
        // deliver 1 instead of the value to be refused.
        EXPECT_EQ(control->SetJpegQuality(static_cast<JPEG_QUALITY_LEVEL>(0x10001)), E_INVALIDARG);
    };
    // The test thread waits in join without pumping messages, so the calls would hang if the
    // object belonged to a single-threaded apartment on that thread.
    std::thread([&] {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        callThroughProxies();
        CoUninitialize();
    }).join();
    EXPECT_EQ(camera.driver->stabilization, (Words{1, 0}));
}

TEST(Server, RegistersServesAndLeavesNothingBehind)
{
    const sim::PluginLibrary dll;
    const auto install = dll.exported<HRESULT WINAPI(BOOL, const wchar_t*)>("DllInstall");
    ASSERT_EQ(install(TRUE, nullptr), S_OK);
    {
        // The inner scope ends the camera and the transform before the keys are removed.
        const Camera camera({{sim::kPreviewPin, {{MFVideoFormat_NV12, 64, 48}}}});
        expectKeys(sim::programFolder() + L"ZarvelCameraPlugin.dll");
        expectTypeLibrary();
        expectCreationRules(camera);
        // Holds only if the creation checks released all they made. The transform created next
        // then keeps the DLL in use, which turns the answer to false.
        EXPECT_TRUE(dll.canUnload());
        const ComPtr<IMFTransform> transform = dll.createTransform();
        EXPECT_FALSE(dll.canUnload());
        expectCallsAcrossApartments(camera);
    }

    ASSERT_EQ(install(FALSE, nullptr), S_OK);
    // The s suffix makes wstrings of the bare literals, since a braced list in a range for needs
    // one element type.
    for (const std::wstring& key :
         {kPluginKey, L"CLSID\\" + kKsPluginId, L"CLSID\\" + kControlId, L"TypeLib\\" + kLibraryId,
          L"Interface\\" + kControlId, L"Interface\\" + kExtensionId, L"CIPluginLib.KSPlugin"s,
          L"CIPluginLib.KSPlugin.1"s})
        EXPECT_FALSE(exists(HKEY_CLASSES_ROOT, key)) << std::string(key.begin(), key.end());
    EXPECT_FALSE(exists(HKEY_LOCAL_MACHINE, kMediaInterfaces + L"\\" + kKsPluginId));
    // The parent key is not the plugin's own, so removal must stop short of it.
    EXPECT_TRUE(exists(HKEY_LOCAL_MACHINE, kMediaInterfaces));
    EXPECT_EQ(install(FALSE, nullptr), S_OK) << "a second removal";
}

TEST(Server, AScriptTakesAnyPathAndABrokenOneWritesNothing)
{
    using qv::plugin::Registration;
    // The path holds a quote, braces and percent signs, which have a meaning in scripts. It must
    // reach the registry unchanged, so replaced text may not be parsed again.
    const qv::plugin::Replacements replacements = {{L"MODULE", L"C:\\it's { 100% }\\x.dll"}};
    const auto run = [&](const char* text, Registration direction) {
        return qv::plugin::runRegistrarScript(text, replacements, direction);
    };
    // The first script gives a complete value before its closing brace goes missing, so writing
    // while parsing would leave the key behind. Another names a replacement that is not in the
    // map.
    for (const char* broken : {"HKCR { ZarvelTest = s 'a'", "HKCR { ZarvelTest = s 'a }", "HKCR { ZarvelTest = b 'F' }",
                               "HKCR { ZarvelTest = s '%OTHER%' }", "HKCR { ZarvelTest { ForceRemove '' } }"}) {
        EXPECT_EQ(run(broken, Registration::Add), DISP_E_EXCEPTION) << broken;
        EXPECT_FALSE(exists(HKEY_CLASSES_ROOT, L"ZarvelTest"));
    }

    const char* sound = "HKCR { ZarvelTest { Server = s '%MODULE%' } }";
    ASSERT_EQ(run(sound, Registration::Add), S_OK);
    EXPECT_EQ(textAt(HKEY_CLASSES_ROOT, L"ZarvelTest\\Server"), replacements.at(L"MODULE"));
    // Adds a subkey that the first script does not mention. Removal by that script must spare it,
    // while ForceRemove then deletes the whole tree.
    ASSERT_EQ(run("HKCR { ZarvelTest { Foreign } }", Registration::Add), S_OK);
    EXPECT_EQ(run(sound, Registration::Remove), S_OK);
    EXPECT_TRUE(exists(HKEY_CLASSES_ROOT, L"ZarvelTest\\Foreign"));
    EXPECT_EQ(run("HKCR { ForceRemove ZarvelTest }", Registration::Remove), S_OK);
    EXPECT_FALSE(exists(HKEY_CLASSES_ROOT, L"ZarvelTest"));
}

} // namespace
} // namespace doubles
