// The entry points that concern the handle as a whole. Those of each algorithm are in its own folder.
#include "aiq/ae/auto_exposure.h"
#include "aiq/af/auto_focus.h"
#include "aiq/context.h"
#include "common/numeric.h"
#include "common/status.h"

#include <qv/aiq.h>
#include <qv/log.h>
#include <qv/mkn.h>

qv_aiq_context* qv_aiq_init(const qv_aiq_tuning_binary* tuning, const qv_data_ref* nvm, const qv_data_ref* aiqd,
                            uint32_t max_grid_width, uint32_t max_grid_height, const qv_cmc_sections* cmc,
                            qv_mkn_buffer* makernote)
{
    // Saturated because the grid size is signed: a plain conversion could turn a huge width
    // negative.
    const qv::aiq::GridSize maxGrid{qv::saturate<int>(max_grid_width), qv::saturate<int>(max_grid_height)};
    return qv::guardedOr(nullptr, [&] { return new qv_aiq_context(tuning, nvm, aiqd, maxGrid, cmc, makernote); });
}

void qv_aiq_deinit(qv_aiq_context* aiq)
{
    // Deleting null does nothing, so a failed init needs no special case.
    delete aiq;
}

qv_status qv_aiq_statistics_set(qv_aiq_context* aiq, const qv_aiq_frame_statistics* statistics)
{
    if (!aiq || !statistics)
        return QV_ERR_ARGUMENT;
    if (!aiq->statistics)
        return QV_ERR_NOT_READY;
    return qv::guarded([&] {
        // Assigned only once set() has returned, so an exception there leaves the earlier frame in
        // place. White balance reads its frame from this pointer.
        aiq->frame = &aiq->statistics->set(*statistics);
        return QV_OK;
    });
}

qv_status qv_aiq_get_aiqd_data(qv_aiq_context* aiq, qv_data_ref* aiqd)
{
    if (!aiq || !aiqd)
        return QV_ERR_ARGUMENT;
    return qv::guarded([&] {
        qv_log(QV_LOG_INFO, "Enter qv_aiq_get_aiqd_data()");
        // Starts the store anew, which ends the validity of the data returned by the previous
        // call.
        if (!aiq->aiqd.beginBlob()) {
            qv_log(QV_LOG_ERROR, "Out-aiqd handler is not initialized!");
            return QV_ERR_NOT_READY;
        }
        // Focus and exposure may each be absent; their records are then simply not in the blob.
        if (aiq->focus) {
            using enum qv::aiq::AiqdRecord;
            for (const auto record : {AfHeader, AfLearning, AfLensTable})
                aiq->aiqd.add(record, aiq->focus->aiqdRecord(record));
        }

        if (aiq->exposure) {
            for (const auto record : {qv::aiq::AiqdRecord::AeHeader, qv::aiq::AiqdRecord::AeData})
                aiq->aiqd.add(record, aiq->exposure->aiqdRecord(record));
        }

        *aiqd = aiq->aiqd.finishBlob();
        // Anything shorter than the blob's own head cannot be a blob.
        if (!aiqd->data || aiqd->size < sizeof(qv_mkn_blob_head))
            return QV_ERR_NOT_READY;
        qv_log(QV_LOG_INFO, "Out-aiqd data size: %d", static_cast<int>(aiqd->size));
        return QV_OK;
    });
}
