// One of a controller's five interfaces. It has no identity and no reference count of its own.
#pragma once

#include "plugin/controller/interfaces.h"
#include "plugin/driver/channel.h"
#include "plugin/platform/critical_section.h"

#include <functional>

namespace qv::plugin {

/// What every part of a controller works with.
struct CameraLink {
    DriverChannel driver;
    IUnknown& identity;
    CriticalSection lock; ///< the 3A lock: it guards the state of all parts
    /// Tries again to wait for the driver's events; S_OK once all are watched, else why one is not. Under the lock.
    std::function<HRESULT()> watchDriver = [] { return S_OK; };
};

/// The start of a setter: what a caller asks for fails while the camera cannot hear its driver, as nothing would come
/// of it. The controller's own calls, made under the 3A lock, are not checked.
inline HRESULT checkWatching(CameraLink& link)
{
    if (link.lock.isHeldByThisThread())
        return S_OK;
    const ScopedLock lock(link.lock);
    return link.watchDriver();
}

template <typename Interface>
class Facet : public Interface {
public:
    Facet(const Facet&) = delete;
    Facet& operator=(const Facet&) = delete;

    STDMETHODIMP QueryInterface(REFIID iid, void** object) final { return identity_.QueryInterface(iid, object); }
    STDMETHODIMP_(ULONG) AddRef() final { return identity_.AddRef(); }
    STDMETHODIMP_(ULONG) Release() final { return identity_.Release(); }

protected:
    explicit Facet(CameraLink& link) : driver_(link.driver), lock_(link.lock), identity_(link.identity), link_(link) {}
    ~Facet() = default;

    HRESULT checkWatching() { return qv::plugin::checkWatching(link_); }

    /// The body of a getter: `read` runs under the 3A lock.
    template <typename Out, typename Read>
    HRESULT answer(Out* out, Read read)
    {
        if (!out)
            return E_POINTER;
        const ScopedLock lock(lock_);
        *out = read();
        return S_OK;
    }

    /// The body of a getter whose value is with the driver. Nothing is written when the driver fails.
    template <typename Payload, typename Out, typename Convert>
    HRESULT answerFromDriver(const DriverItem& item, Out* out, Convert convert)
    {
        if (!out)
            return E_POINTER;
        const ScopedLock lock(lock_);
        Payload payload;
        const HRESULT result = driver_.ask(item, payload);
        if (SUCCEEDED(result))
            *out = convert(payload);
        return result;
    }

    DriverChannel driver_;
    CriticalSection& lock_;

private:
    IUnknown& identity_;
    CameraLink& link_;
};

/// The exposure methods that answer alike for every camera.
class ExposureFacet : public Facet<IAdvCIAEControl> {
public:
    STDMETHODIMP GetExposureParameterRange(ExposureParameter which, std::uint32_t kind, std::int32_t* min,
                                           std::int32_t* max) final;
    STDMETHODIMP ReservedAe1(std::uint32_t, std::uint32_t, std::uint32_t) final { return E_INVALIDARG; }
    STDMETHODIMP ReservedAe2(void* first, void* second, void* third) final
    {
        return first && second && third ? E_NOTIMPL : E_POINTER;
    }

protected:
    using Facet::Facet;

    /// The driver keeps the exposure time in two controls. `time` is in 100 ns.
    void pushExposureTime(bool manual, std::uint32_t time, std::int32_t exposureValue) const;
    void pushStandardExposure(bool manual, std::int32_t exposureValue) const;
    void pushIso(std::uint64_t flags) const { driver_.push(control::kIso, ADVCI_EXT_PAYLOAD{.flags = flags}); }
    void pushEv(float ev) const { driver_.push(control::kEvCompensation, ADVCI_EXT_PAYLOAD{.value = evToSixths(ev)}); }
    void pushBacklightCompensation(bool on) const
    {
        driver_.push(control::kBacklightCompensation, ADVCI_CONTROL_PAYLOAD{.value = on});
    }
};

/// E_POINTER for no array, E_INVALIDARG unless it is one row of five 32-bit elements.
HRESULT CheckWindowArray(const SAFEARRAY* window);

/// Why a scene has no preset.
inline HRESULT refusalOf(Scene scene)
{
    return scene == Scene::Fireworks ? E_NOTIMPL : E_INVALIDARG;
}

struct Facets {
    IAdvCIAEControl& exposure;
    IAdvCIAWBControl& whiteBalance;
    IAdvCIAFControl& focus;
    IAdvCIFlashControl& flash;
    IAdvCITuningControl& tuning;

    IUnknown* find(REFIID iid) const;
};

} // namespace qv::plugin
