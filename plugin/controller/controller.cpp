/*
 * Builds the controller class that goes with a camera's type, so that callers need to know only
 * the common interface.
 */
#include "plugin/controller/controller.h"

#include "plugin/controller/camera_isp/camera_isp_controller.h"
#include "plugin/controller/host/host_controller.h"

namespace qv::plugin {

std::unique_ptr<CameraController> makeController(CameraType type, DriverChannel driver, ControlOwner& owner,
                                                 IUnknown& identity)
{
    switch (type) {
    case CameraType::Host3A:
        return std::make_unique<CAdvCI3A>(driver, owner, identity);
    case CameraType::CameraIsp:
        return std::make_unique<CAdvCI3AEISP>(driver, owner, identity);
    }
    // Reached by a value outside the enumeration, such as a raw number that was cast.
    return nullptr;
}

} // namespace qv::plugin
