#pragma once

#include "plugin/platform/com_object.h"
#include "plugin/platform/hresult.h"

namespace qv::plugin {

class ClassFactory final : public ComObject<IClassFactory> {
public:
    /// Makes an object and gives its inner IUnknown. `outer` is null unless the object is to be aggregated.
    using Create = HRESULT (*)(IUnknown* outer, ComPtr<IUnknown>& inner);

    explicit ClassFactory(Create create) : create_(create) {}

    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        // Any other interface would delegate to the outer object, which could then never release the inner one.
        if (outer && iid != __uuidof(IUnknown))
            return CLASS_E_NOAGGREGATION;
        return comGuarded([&] {
            ComPtr<IUnknown> inner;
            QV_RETURN_IF_FAILED(create_(outer, inner));
            return inner->QueryInterface(iid, object);
        });
    }

    STDMETHODIMP LockServer(BOOL lock) override
    {
        lock ? ModuleLock::acquire() : ModuleLock::release();
        return S_OK;
    }

private:
    Create create_;
};

} // namespace qv::plugin
