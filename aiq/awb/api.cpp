/*
 * Runs white balance on the frame last set in the handle, and hands out a pointer to the handle's
 * own output, which later runs overwrite.
 */
#include "aiq/awb/auto_white_balance.h"
#include "aiq/context.h"
#include "common/status.h"

#include <qv/aiq.h>

qv_status qv_aiq_awb_run(qv_aiq_context* aiq, const qv_aiq_awb_settings* settings, qv_aiq_awb_output** output)
{
    if (output)
        *output = nullptr;
    if (!aiq || !settings || !output || !aiq->whiteBalance)
        return QV_ERR_ARGUMENT;
    *output = &aiq->whiteBalance->output();
    return qv::guarded([&] { return aiq->whiteBalance->run(aiq->frame, *settings); });
}
