/*
 * Lets a Kernel Streaming proxy aggregate a camera control. start takes the driver interface from
 * the proxy, builds the control on it, then starts Media Foundation and 3A; Create hands the
 * object out only after that, since the forwarded settings methods use the control unchecked.
 */
#include "plugin/com/ks_plugin.h"

#include "plugin/platform/hresult.h"

namespace qv::plugin {

HRESULT CKSPlugin::Create(IUnknown* outer, ControllerFactory makeCameraController, ComPtr<IUnknown>& inner)
{
    if (!outer)
        return E_FAIL;
    auto* plugin = new CKSPlugin(outer);
    const ComPtr<IUnknown> owner = adopt(plugin->innerUnknown());
    QV_RETURN_IF_FAILED(plugin->start(makeCameraController));
    inner = owner;
    return S_OK;
}

CKSPlugin::~CKSPlugin()
{
    // The control's callbacks need the work queues until they have stopped.
    control_ = nullptr;
    // The pointer is cleared first, so findInterface cannot reach a control that is being
    // destroyed.
    controlOwner_.Reset();
    if (startedMediaFoundation_)
        MFShutdown();
}

HRESULT CKSPlugin::start(ControllerFactory makeCameraController)
{
    IUnknown* proxy = controllingUnknown();
    if (ComPtr<IMFTransform> transform; SUCCEEDED(proxy->QueryInterface(IID_PPV_ARGS(transform.GetAddressOf()))))
        return E_FAIL;

    ComPtr<IKsControl> driver;
    QV_RETURN_IF_FAILED(proxy->QueryInterface(IID_PPV_ARGS(driver.GetAddressOf())));
    // The local driver reference ends with this method; from then on the control relies on the
    // proxy outliving it.
    QV_RETURN_IF_FAILED(CAdvCIExtControl::Create(driver.Get(), proxy, makeCameraController, controlOwner_));
    control_ = CAdvCIExtControl::fromInner(controlOwner_.Get());

    // This must precede Start3A, which names a Media Foundation queue. The flag lets the
    // destructor undo only a successful start.
    QV_RETURN_IF_FAILED(MFStartup(MF_VERSION, MFSTARTUP_FULL));
    startedMediaFoundation_ = true;
    return control_->Start3A(MFASYNC_CALLBACK_QUEUE_MULTITHREADED, 0);
}

IUnknown* CKSPlugin::findInterface(REFIID iid)
{
    // Not through the control's QueryInterface: that asks the proxy, which would ask here again.
    IUnknown* own = ComObject::findInterface(iid);
    return own || !control_ ? own : control_->controller().findInterface(iid);
}

} // namespace qv::plugin
