/* The proxy/stub that carries the IDL's interfaces between apartments. It is merged into this DLL. */
#pragma once

#include <objbase.h>

EXTERN_C HRESULT proxyGetClassObject(REFCLSID classId, REFIID iid, void** object);
EXTERN_C HRESULT proxyCanUnloadNow(void);
EXTERN_C HRESULT proxyRegister(HMODULE module);
EXTERN_C HRESULT proxyUnregister(HMODULE module);
