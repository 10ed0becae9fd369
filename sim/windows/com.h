// The little COM that the simulated surroundings of the plug-in need.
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

#include <camera_plugin.h>

#include <atomic>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>

namespace sim {

using Microsoft::WRL::ComPtr;

/// Throws std::runtime_error, naming `what` and the code, when `result` is a failure.
void check(HRESULT result, const char* what);

/// From the registry form, with braces.
GUID guid(const wchar_t* text);

template <typename Interface>
const IID& iidOf()
{
    if constexpr (std::is_same_v<Interface, IKsControl>)
        return IID_IKsControl;
    else
        return __uuidof(Interface);
}

/// IUnknown for a class with the given interfaces. Make it with sim::make.
template <typename... Interfaces>
class Unknown : public Interfaces... {
public:
    virtual ~Unknown() = default;

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override
    {
        *object = iid == IID_IUnknown ? identity() : nullptr;
        ((*object = iid == iidOf<Interfaces>() ? static_cast<Interfaces*>(this) : *object), ...);
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }

    STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }

    STDMETHODIMP_(ULONG) Release() override
    {
        const ULONG remaining = --references_;
        if (remaining == 0)
            delete this;
        return remaining;
    }

    IUnknown* identity() { return static_cast<std::tuple_element_t<0, std::tuple<Interfaces...>>*>(this); }
    ULONG references() const { return references_; }

private:
    std::atomic<ULONG> references_{0};
};

template <typename T, typename... Arguments>
ComPtr<T> make(Arguments&&... arguments)
{
    return ComPtr<T>(new T(std::forward<Arguments>(arguments)...));
}

/// Throws when the object lacks the interface.
template <typename Interface>
ComPtr<Interface> query(IUnknown* object, REFIID iid = iidOf<Interface>())
{
    ComPtr<Interface> found;
    check(object->QueryInterface(iid, reinterpret_cast<void**>(found.GetAddressOf())), "QueryInterface");
    return found;
}

/// COM, in the multithreaded apartment, and Media Foundation, for as long as it lives.
class Platform {
public:
    Platform();
    ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;
};

} // namespace sim
