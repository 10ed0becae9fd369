// Exposure bracketing: plans three exposures for a burst of stills. AE then completes each as a manual exposure.
#pragma once

#include <qv/aiq.h>

namespace qv::aiq::ae {

/// Links the pointers of a zeroed set to its own storage. The set must not move afterwards.
void linkBracketSet(qv_aiq_ae_bracket_set& set);

/// Fills in the exposure records alone. QV_ERR_ARGUMENT leaves the set as it was.
qv_status planBracket(const qv_aiq_ae_bracket_request& request, qv_aiq_ae_bracket_set& set);

/// The settings with which AE gives exactly the `planned` exposure.
qv_aiq_ae_settings bracketSettings(const qv_aiq_exposure& planned, const qv_aiq_sensor_timing* timing);

} // namespace qv::aiq::ae
