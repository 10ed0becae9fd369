// The plug-in as an interface handler of the camera's Kernel Streaming proxy, which aggregates it. Applications that
// hold the proxy reach the camera's controls through it. It has a control object of its own.
#pragma once

#include "plugin/com/ext_control.h"

namespace qv::plugin {

class CKSPlugin final : public ComObject<IAdvCIExtControl> {
public:
    /// `outer` must be there, must have IKsControl and must not be a transform.
    static HRESULT Create(IUnknown* outer, ControllerFactory makeCameraController, ComPtr<IUnknown>& inner);

    STDMETHODIMP GetSceneMode(ADVCI_SCENE_MODE* mode) override { return control_->GetSceneMode(mode); }
    STDMETHODIMP SetSceneMode(ADVCI_SCENE_MODE mode) override { return control_->SetSceneMode(mode); }
    STDMETHODIMP SetColorFX(ADVCI_COLOR_EFFECT effect) override { return control_->SetColorFX(effect); }
    STDMETHODIMP GetColorFX(ADVCI_COLOR_EFFECT* effect) override { return control_->GetColorFX(effect); }
    STDMETHODIMP SetFeature(ADVCI_FEATURE_ID feature, BOOL on) override { return control_->SetFeature(feature, on); }
    STDMETHODIMP GetFeature(ADVCI_FEATURE_ID feature, BOOL* on) override { return control_->GetFeature(feature, on); }
    STDMETHODIMP SetJpegQuality(JPEG_QUALITY_LEVEL) override { return E_NOTIMPL; }
    STDMETHODIMP GetJpegQuality(JPEG_QUALITY_LEVEL*) override { return E_NOTIMPL; }
    STDMETHODIMP SetBurstCapture(BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP GetBurstCapture(BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP SetBurstLength(ULONG) override { return E_NOTIMPL; }
    STDMETHODIMP GetBurstLength(ULONG*) override { return E_NOTIMPL; }
    STDMETHODIMP SetMuteMode(BOOL on) override { return control_->SetMuteMode(on); }
    STDMETHODIMP GetMuteMode(BOOL* on) override { return control_->GetMuteMode(on); }

private:
    explicit CKSPlugin(IUnknown* outer) : ComObject(outer) {}
    ~CKSPlugin() override;

    HRESULT start(ControllerFactory makeCameraController);
    IUnknown* findInterface(REFIID iid) override;

    ComPtr<IUnknown> controlOwner_;
    CAdvCIExtControl* control_ = nullptr;
    bool startedMediaFoundation_ = false;
};

} // namespace qv::plugin
