/*
 * Holds the exposure methods that controllers share, the check of a window array and the lookup of
 * a facet by interface identifier. An exposure time reaches the driver as two pushes, the extended
 * control first and the standard one after it.
 */
#include "plugin/controller/facet.h"

namespace qv::plugin {

STDMETHODIMP ExposureFacet::GetExposureParameterRange(ExposureParameter which, std::uint32_t kind, std::int32_t* min,
                                                      std::int32_t* max)
{
    // Of the two kinds of range, the first ends at the longest time that fits in a video frame.
    constexpr std::int32_t kLongestInOneFrame = -5;

    if (!min || !max)
        return E_POINTER;
    if (which > ExposureParameter::Iso || kind > 1)
        return E_INVALIDARG;
    // The kind changes only the upper limit of the time; the ISO range is the same for both.
    if (which == ExposureParameter::Time) {
        *min = kShortestExposureValue;
        *max = kind == 0 ? kLongestInOneFrame : kLongestExposureValue;
    } else {
        *min = kLowestIso;
        *max = kHighestIso;
    }
    return S_OK;
}

void ExposureFacet::pushExposureTime(bool manual, std::uint32_t time, std::int32_t exposureValue) const
{
    using Ext = ADVCI_EXT_PAYLOAD;
    // In automatic mode the time is not sent, though the standard control still carries the
    // exposure value.
    driver_.push(control::kExposureMode, manual ? Ext{.flags = Ext::kManual, .value = static_cast<std::int32_t>(time)}
                                                : Ext{.flags = Ext::kAuto});
    pushStandardExposure(manual, exposureValue);
}

void ExposureFacet::pushStandardExposure(bool manual, std::int32_t exposureValue) const
{
    using Control = ADVCI_CONTROL_PAYLOAD;
    driver_.push(control::kExposure, Control{exposureValue, manual ? Control::kManual : Control::kAuto});
}

HRESULT CheckWindowArray(const SAFEARRAY* window)
{
    if (!window)
        return E_POINTER;
    // The order matters: the bound is read only once there is known to be exactly one dimension.
    const bool fits = window->cDims == 1 && window->cbElements == 4 && window->rgsabound[0].cElements == 5;
    // An array can have a descriptor but no data yet, which is refused as well.
    return fits && window->pvData ? S_OK : E_INVALIDARG;
}

IUnknown* Facets::find(REFIID iid) const
{
    // Returning the member of the matching type gives a pointer that can be cast back to the
    // interface asked for.
    if (iid == IID_IAdvCIAEControl)
        return &exposure;
    if (iid == IID_IAdvCIAWBControl)
        return &whiteBalance;
    if (iid == IID_IAdvCIAFControl)
        return &focus;
    if (iid == IID_IAdvCIFlashControl)
        return &flash;
    return iid == IID_IAdvCITuningControl ? &tuning : nullptr;
}

} // namespace qv::plugin
