// The exported function of the parameter adaptor.
#include "aiq/context.h"
#include "aiq/pa/parameter_adaptor.h"
#include "common/status.h"

// Runs the adaptor on the context's current frame. The output is cleared before the other checks,
// so an early error return leaves null in it.
qv_status qv_aiq_pa_run(qv_aiq_context* aiq, const qv_aiq_pa_settings* settings, qv_aiq_pa_output** output)
{
    if (output)
        *output = nullptr;
    if (!aiq || !settings || !output)
        return QV_ERR_ARGUMENT;
    if (!aiq->adaptor)
        return QV_ERR_DATA;
    return qv::guarded([&] {
        *output = &aiq->adaptor->run(aiq->frame, *settings);
        return QV_OK;
    });
}
