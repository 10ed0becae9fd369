// The exported functions of auto focus.
#include "aiq/af/auto_focus.h"
#include "aiq/context.h"
#include "common/status.h"

qv_status qv_aiq_af_run(qv_aiq_context* aiq, const qv_aiq_af_settings* settings, qv_aiq_af_output** output)
{
    // Cleared first, so that a refused call leaves null and not an old pointer.
    if (output)
        *output = nullptr;
    if (!aiq || !settings || !output || !aiq->focus)
        return QV_ERR_ARGUMENT;
    if (!aiq->frame)
        return QV_ERR_DATA;
    *output = &aiq->focus->output();
    // The output already points into the focus object here, so it stays set whatever status the
    // run returns.
    return qv::guarded([&] { return aiq->focus->run(*aiq->frame, *settings); });
}

qv_status qv_aiq_af_bracket(qv_aiq_context* aiq, const qv_aiq_af_bracket_request* request, qv_aiq_af_bracket_set** set)
{
    if (set)
        *set = nullptr;
    // No frame is needed, unlike for a run: the plan rests on the lens table and the request.
    if (!aiq || !request || !set || !aiq->focus)
        return QV_ERR_ARGUMENT;
    *set = &aiq->focus->bracketSet();
    return qv::guarded([&] { return aiq->focus->bracket(*request); });
}
