// How the transforms on the pins of one camera come to share one control object.
//
// The first leaves it among the attributes of the device source, beside a count of its users; the last removes both.
#include "plugin/com/plugin.h"

#include "plugin/platform/hresult.h"

namespace qv::plugin {
namespace {

constexpr GUID ADVCI_ATTR_CONTROL_OBJECT = makeGuid("{5F582F12-BB09-4C5A-B71E-B6E5B43F7824}");
constexpr GUID ADVCI_ATTR_CONTROL_USERS = makeGuid("{9817BBBD-6C50-480F-893B-645900549EC2}");

/// Guards both attributes, of every camera. It is taken after a transform's lock and before all others.
CriticalSection attachLock;

void withdrawControl(IMFAttributes& store)
{
    store.DeleteItem(ADVCI_ATTR_CONTROL_OBJECT);
    store.DeleteItem(ADVCI_ATTR_CONTROL_USERS);
}

} // namespace

HRESULT CPlugin::AttachControl(IMFTransform& deviceSource)
{
    const ScopedLock lock(attachLock);
    ComPtr<IMFAttributes> store;
    QV_RETURN_IF_FAILED(deviceSource.GetAttributes(&store));

    ComPtr<IUnknown> shared;
    const HRESULT found = store->GetUnknown(ADVCI_ATTR_CONTROL_OBJECT, IID_PPV_ARGS(shared.GetAddressOf()));
    if (found == MF_E_ATTRIBUTENOTFOUND) {
        QV_RETURN_IF_FAILED(createSharedControl(deviceSource, *store.Get()));
    } else {
        QV_RETURN_IF_FAILED(found);
        CAdvCIExtControl* control = CAdvCIExtControl::fromInner(shared.Get());
        if (!control)
            return E_NOINTERFACE;
        UINT32 users = 0;
        QV_RETURN_IF_FAILED(store->GetUINT32(ADVCI_ATTR_CONTROL_USERS, &users));
        QV_RETURN_IF_FAILED(store->SetUINT32(ADVCI_ATTR_CONTROL_USERS, users + 1));
        control_ = control;
    }
    deviceAttributes_ = store;
    return S_OK;
}

/// A control that does not start is not left behind for the next pin to find.
HRESULT CPlugin::createSharedControl(IMFTransform& deviceSource, IMFAttributes& store)
{
    ComPtr<IKsControl> driver;
    deviceSource.QueryInterface(IID_PPV_ARGS(driver.GetAddressOf()));
    ComPtr<IUnknown> inner;
    QV_RETURN_IF_FAILED(CAdvCIExtControl::Create(driver.Get(), nullptr, makeController_, inner));
    CAdvCIExtControl* control = CAdvCIExtControl::fromInner(inner.Get());

    const HRESULT result = comGuarded([&] {
        QV_RETURN_IF_FAILED(store.SetUnknown(ADVCI_ATTR_CONTROL_OBJECT, inner.Get()));
        QV_RETURN_IF_FAILED(store.SetUINT32(ADVCI_ATTR_CONTROL_USERS, 1));
        return control->Start3A(workQueue_, basePriority_);
    });
    if (FAILED(result))
        withdrawControl(store);
    else
        control_ = control;
    return result;
}

void CPlugin::DetachControl()
{
    if (!control_)
        return;
    const ScopedLock lock(attachLock);
    UINT32 users = 0;
    deviceAttributes_->GetUINT32(ADVCI_ATTR_CONTROL_USERS, &users);
    if (users > 1)
        deviceAttributes_->SetUINT32(ADVCI_ATTR_CONTROL_USERS, users - 1);
    else if (users == 1)
        withdrawControl(*deviceAttributes_.Get());
    control_.Reset();
}

} // namespace qv::plugin
