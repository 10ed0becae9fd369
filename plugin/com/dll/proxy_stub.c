#include "plugin/com/dll/proxy_stub.h"

/* The generated tables name these three, which the RPC run time exports and MinGW does not declare. */
HRESULT STDMETHODCALLTYPE IUnknown_QueryInterface_Proxy(IUnknown* self, REFIID iid, void** object);
ULONG STDMETHODCALLTYPE IUnknown_AddRef_Proxy(IUnknown* self);
ULONG STDMETHODCALLTYPE IUnknown_Release_Proxy(IUnknown* self);

#include <camera_plugin_p.c>

static const ProxyFileInfo* proxyFiles[] = {(const ProxyFileInfo*)&camera_plugin_ProxyFileInfo, NULL};
static CStdPSFactoryBuffer factory;

/* By convention the proxy/stub's class is named after its first interface. */
#define PROXY_CLASS (&IID_IAdvCIExtControl)

ULONG STDMETHODCALLTYPE CStdStubBuffer_Release(IRpcStubBuffer* self)
{
    return NdrCStdStubBuffer_Release(self, (IPSFactoryBuffer*)&factory);
}

HRESULT proxyGetClassObject(REFCLSID classId, REFIID iid, void** object)
{
    return NdrDllGetClassObject(classId, iid, object, proxyFiles, PROXY_CLASS, &factory);
}

HRESULT proxyCanUnloadNow(void)
{
    return NdrDllCanUnloadNow(&factory);
}

HRESULT proxyRegister(HMODULE module)
{
    return NdrDllRegisterProxy(module, proxyFiles, PROXY_CLASS);
}

HRESULT proxyUnregister(HMODULE module)
{
    return NdrDllUnregisterProxy(module, proxyFiles, PROXY_CLASS);
}
