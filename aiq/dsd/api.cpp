// The exported function of scene detection.
#include "aiq/context.h"
#include "aiq/dsd/scene_detector.h"
#include "common/status.h"

qv_status qv_aiq_dsd_run(qv_aiq_context* aiq, const qv_aiq_dsd_settings* settings, qv_aiq_scene* scene)
{
    if (!aiq || !settings || !scene)
        return QV_ERR_ARGUMENT;
    // The detector is null when it, or the statistics it needs, could not be created.
    if (!aiq->scenes)
        return QV_ERR_NOT_READY;
    // The frame handed on is still null before the first statistics.
    return qv::guarded([&] {
        *scene = aiq->scenes->run(aiq->frame, *settings);
        return QV_OK;
    });
}
