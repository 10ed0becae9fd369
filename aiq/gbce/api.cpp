// The exported function of the tone curves.
#include "aiq/context.h"
#include "aiq/gbce/tone_enhancer.h"
#include "common/status.h"

qv_status qv_aiq_gbce_run(qv_aiq_context* aiq, const qv_aiq_gbce_settings* settings, qv_aiq_gbce_output** output)
{
    // Cleared before the checks, so a failed call leaves null here.
    if (output)
        *output = nullptr;
    if (!aiq || !output)
        return QV_ERR_ARGUMENT;
    if (!aiq->tone)
        return QV_ERR_NOT_READY;
    return qv::guarded([&] {
        *output = aiq->tone->run(aiq->frame, settings);
        return QV_OK;
    });
}
