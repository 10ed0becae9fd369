// The DLL as a COM server: loading, its two classes, and registration.
#include "plugin/com/dll/proxy_stub.h"
#include "plugin/com/dll/resources.h"
#include "plugin/com/ks_plugin.h"
#include "plugin/com/plugin.h"
#include "plugin/platform/class_factory.h"
#include "plugin/platform/registrar.h"
#include "plugin/platform/trace.h"

namespace qv::plugin {
namespace {

// Has the same signature as createKsPlugin, so that DllGetClassObject can hand either one to the
// same class factory.
HRESULT createPlugin(IUnknown* outer, ComPtr<IUnknown>& inner)
{
    return CPlugin::Create(outer, makeController, inner);
}

HRESULT createKsPlugin(IUnknown* outer, ComPtr<IUnknown>& inner)
{
    return CKSPlugin::Create(outer, makeController, inner);
}

/// Registry contents must not depend on the language of whoever installs.
class SystemLocale {
public:
    SystemLocale() { SetThreadLocale(LOCALE_SYSTEM_DEFAULT); }
    ~SystemLocale() { SetThreadLocale(previous_); }
    SystemLocale(const SystemLocale&) = delete;
    SystemLocale& operator=(const SystemLocale&) = delete;

private:
    // Member initialisers run before the constructor's body, so this still reads the caller's
    // locale. The setting belongs to the thread, so the object must be destroyed on the thread
    // that made it.
    LCID previous_ = GetThreadLocale();
};

HRESULT updateTypeLibrary(const std::wstring& path, Registration direction)
{
    ComPtr<ITypeLib> library;
    // REGKIND_NONE loads the library without registering it, which leaves that to the explicit
    // call below.
    QV_RETURN_IF_FAILED(LoadTypeLibEx(path.c_str(), REGKIND_NONE, &library));
    // Removal fails for a library that is not registered, so it too begins with this.
    QV_RETURN_IF_FAILED(RegisterTypeLib(library.Get(), const_cast<wchar_t*>(path.c_str()), nullptr));
    if (direction == Registration::Add)
        return S_OK;

    TLIBATTR* about = nullptr;
    QV_RETURN_IF_FAILED(library->GetLibAttr(&about));
    // The result is kept rather than returned at once, because the attributes belong to the
    // library and must go back to it on failure too.
    const HRESULT result =
        UnRegisterTypeLib(about->guid, about->wMajorVerNum, about->wMinorVerNum, about->lcid, about->syskind);
    library->ReleaseTLibAttr(about);
    return result;
}

HRESULT updateRegistry(Registration direction)
{
    return comGuarded([&] {
        // Lives until the lambda returns, so it covers the scripts and the type library alike.
        const SystemLocale locale;
        const std::wstring path = modulePath();
        if (path.empty())
            return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
        const Replacements replacements = {{L"MODULE", path}, {L"APPID", L"{325A0631-E4A1-424B-AA96-C57E2600CCA4}"}};
        // The first script that fails ends the update, and what earlier ones did stays in place.
        for (const int script : {IDR_MODULE_SCRIPT, IDR_PLUGIN_SCRIPT, IDR_KS_PLUGIN_SCRIPT})
            QV_RETURN_IF_FAILED(runRegistrarResource(script, replacements, direction));
        return updateTypeLibrary(path, direction);
    });
}

} // namespace
} // namespace qv::plugin

using namespace qv::plugin;

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void*)
{
    // Also runs after a failed attach: when DllMain returns FALSE to LoadLibrary, Windows calls it
    // again with this reason.
    if (reason == DLL_PROCESS_DETACH)
        unregisterTraceProvider();
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;

    // Comes before the first trace, and only on process attach; thread notifications have already
    // returned.
    registerTraceProvider();
    return SUCCEEDED(comGuarded([] {
        traceProgress("Loaded; the tuning folder is \"%s\"", tuningFolder().c_str());
        return S_OK;
    }));
}

STDAPI DllCanUnloadNow()
{
    // The DLL may go only when the proxy and its own objects are both out of use. S_FALSE keeps it
    // loaded.
    if (const HRESULT proxies = proxyCanUnloadNow(); proxies != S_OK)
        return proxies;
    return ModuleLock::count() == 0 ? S_OK : S_FALSE;
}

STDAPI DllGetClassObject(REFCLSID classId, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    // The proxy is asked first, and any answer but S_OK moves on to the two classes here. The
    // pointer is then cleared, so a failure leaves the caller with null.
    if (proxyGetClassObject(classId, iid, object) == S_OK)
        return S_OK;
    *object = nullptr;
    if (classId != CLSID_Plugin && classId != CLSID_KSPlugin)
        return CLASS_E_CLASSNOTAVAILABLE;
    return comGuarded([&] {
        return makeComObject<ClassFactory>(classId == CLSID_Plugin ? createPlugin : createKsPlugin)
            ->QueryInterface(iid, object);
    });
}

STDAPI DllRegisterServer()
{
    // The proxy comes second and is skipped if this fails. Nothing is undone here; DllInstall does
    // that.
    QV_RETURN_IF_FAILED(updateRegistry(Registration::Add));
    return proxyRegister(moduleHandle());
}

STDAPI DllUnregisterServer()
{
    QV_RETURN_IF_FAILED(updateRegistry(Registration::Remove));
    // The type library has taken some of the interfaces' keys with it, and the proxy expects to find them all.
    QV_RETURN_IF_FAILED(proxyRegister(moduleHandle()));
    return proxyUnregister(moduleHandle());
}

STDAPI DllInstall(BOOL install, const wchar_t*)
{
    if (!install)
        return DllUnregisterServer();
    const HRESULT result = DllRegisterServer();
    // Takes back a half-finished installation. The result of the removal is dropped, so the caller
    // learns why the installation failed.
    if (FAILED(result))
        DllUnregisterServer();
    return result;
}
