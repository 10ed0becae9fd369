// IUnknown for a class that implements the given interfaces, alone or as part of an aggregate.
//
// Every object has an inner IUnknown, which counts its references and knows its interfaces. The IUnknown methods of
// the interfaces themselves go to the controlling object: the outer one if there is one, else that inner IUnknown.
#pragma once

#include "plugin/platform/module.h"
#include "plugin/platform/win32.h"

#include <atomic>
#include <cstring>
#include <utility>

namespace qv::plugin {

/// Starts with one reference, which belongs to its creator, and keeps the module loaded while it lives.
template <typename... Interfaces>
class ComObject : public Interfaces... {
public:
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    STDMETHODIMP QueryInterface(REFIID iid, void** object) final { return controlling_->QueryInterface(iid, object); }
    STDMETHODIMP_(ULONG) AddRef() final { return controlling_->AddRef(); }
    STDMETHODIMP_(ULONG) Release() final { return controlling_->Release(); }

    /// Neither adds a reference.
    IUnknown* innerUnknown() { return &inner_; }
    IUnknown* controllingUnknown() { return controlling_; }

protected:
    /// `outer` is not counted: it outlives the objects that it aggregates.
    explicit ComObject(IUnknown* outer = nullptr) : controlling_(outer ? outer : &inner_) {}
    virtual ~ComObject() = default;

    /// The interface that answers for `iid`, without a new reference; null when there is none.
    virtual IUnknown* findInterface(REFIID iid)
    {
        IUnknown* found = iid == __uuidof(IUnknown) ? &inner_ : nullptr;
        ((found = iid == __uuidof(Interfaces) ? static_cast<Interfaces*>(this) : found), ...);
        return found;
    }

private:
    class CUnknown final : public IUnknown {
    public:
        explicit CUnknown(ComObject& owner) : owner_(owner) {}

        STDMETHODIMP QueryInterface(REFIID iid, void** object) override
        {
            return owner_.NonDelegatingQueryInterface(iid, object);
        }

        STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }

        STDMETHODIMP_(ULONG) Release() override
        {
            const ULONG remaining = --references_;
            if (remaining == 0) {
                // A reference taken and dropped during destruction must not start a second one.
                references_ = kWhileDestroying;
                delete &owner_;
            }
            return remaining;
        }

    private:
        static constexpr ULONG kWhileDestroying = 1UL << 30;

        ComObject& owner_;
        std::atomic<ULONG> references_{1};
    };

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object)
    {
        if (!object)
            return E_POINTER;
        // The RPC run time asks with identifiers that lie unaligned in its format strings.
        IID aligned;
        std::memcpy(&aligned, static_cast<const void*>(&iid), sizeof aligned);
        IUnknown* found = findInterface(aligned);
        *object = found;
        if (!found)
            return E_NOINTERFACE;
        found->AddRef();
        return S_OK;
    }

    ModuleLock moduleLock_;
    CUnknown inner_{*this};
    IUnknown* controlling_;
};

/// Takes over a reference that the caller owns. Not ComPtr::Attach: MinGW's adds a reference.
template <typename T>
ComPtr<T> adopt(T* object)
{
    ComPtr<T> owner;
    *owner.GetAddressOf() = object;
    return owner;
}

/// A new object that is not aggregated.
template <typename T, typename... Arguments>
ComPtr<T> makeComObject(Arguments&&... arguments)
{
    return adopt(new T(std::forward<Arguments>(arguments)...));
}

} // namespace qv::plugin
