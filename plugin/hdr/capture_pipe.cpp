#include "plugin/hdr/capture_pipe.h"

#include "plugin/hdr/acceleration.h"
#include "plugin/platform/trace.h"

#include <mmsystem.h>

namespace qv::plugin {

bool CAdvCICP::RunHdrPipe(const Exposures& exposures, const qv_ipf_device_frame& output)
{
    // The pipe waits for the ISP many times; a coarse system timer would stretch each wait.
    constexpr UINT kTimerPeriodMs = 1;

    const AccelerationScope acceleration(driver_);
    const qv_ipf_devmem_ops memory = memory_.operations();
    const qv_ipf_device_frame* const inputs[] = {&exposures[0], &exposures[1], &exposures[2]};

    timeBeginPeriod(kTimerPeriodMs);
    qv_ipf_hdr_pipe* pipe = nullptr;
    qv_status status = qv_ipf_pipes_hdr_create(&pipe, inputs, &output, &acceleration.operations(), nullptr, &memory);
    if (status == QV_OK)
        status = qv_ipf_pipes_hdr_configure(pipe);
    if (status == QV_OK)
        status = qv_ipf_pipes_hdr_execute(pipe, nullptr);
    qv_ipf_pipes_hdr_destroy(pipe);
    timeEndPeriod(kTimerPeriodMs);

    if (status != QV_OK)
        traceFailure("HDR: the pipe failed with status %d", status);
    return status == QV_OK;
}

} // namespace qv::plugin
