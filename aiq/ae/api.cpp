/*
 * The C entry points of auto exposure. Two of them work through a context and hand out results
 * that its exposure object owns; the others let a caller create, fill and free a bracket set
 * without any context.
 */
#include "aiq/ae/auto_exposure.h"
#include "aiq/ae/bracket.h"
#include "aiq/context.h"
#include "common/status.h"

#include <qv/aiq.h>

#include <new>

using qv::guarded;

qv_status qv_aiq_ae_run(qv_aiq_context* aiq, const qv_aiq_ae_settings* settings, qv_aiq_ae_output** output)
{
    // Cleared before the checks, so a rejected call does not leave an old pointer behind.
    if (output)
        *output = nullptr;
    if (!aiq || !settings || !output)
        return QV_ERR_ARGUMENT;
    if (!aiq->exposure)
        return QV_ERR_NOT_READY;
    *output = &aiq->exposure->output();
    // The pointer is already set, so the caller holds it even when the run reports an error. The
    // next run overwrites the same object.
    return guarded([&] { return aiq->exposure->run(aiq->frame, *settings); });
}

qv_status qv_aiq_ae_bracket(qv_aiq_context* aiq, const qv_aiq_ae_bracket_request* request, qv_aiq_ae_bracket_set** set)
{
    if (set)
        *set = nullptr;
    if (!aiq || !request || !set)
        return QV_ERR_ARGUMENT;
    if (!aiq->exposure)
        return QV_ERR_NOT_READY;
    *set = &aiq->exposure->bracketSet();
    return guarded([&] { return aiq->exposure->bracket(aiq->frame, *request); });
}

qv_aiq_ae_bracket_set* qv_aiq_ae_bracket_init(void)
{
    // Returns null when memory runs out. The set must go back through qv_aiq_ae_bracket_deinit(),
    // which matches this new.
    auto* set = new (std::nothrow) qv_aiq_ae_bracket_set{};
    if (set)
        qv::aiq::ae::linkBracketSet(*set);
    return set;
}

qv_status qv_aiq_ae_bracket_run(const qv_aiq_ae_bracket_request* request, qv_aiq_ae_bracket_set* set)
{
    // Only plans the entries; unlike qv_aiq_ae_bracket(), it computes no exposure for them.
    return request && set ? qv::aiq::ae::planBracket(*request, *set) : QV_ERR_ARGUMENT;
}

void qv_aiq_ae_bracket_deinit(qv_aiq_ae_bracket_set* set)
{
    delete set;
}
