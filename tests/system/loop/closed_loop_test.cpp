// The control loop of the built DLL, closed over the simulated camera.
#include "sim/windows/camera_rig.h"

#include <gtest/gtest.h>

namespace {

TEST(ClosedLoop, FindsFocus)
{
    sim::CameraRig rig({.scene = sim::Scene::chart(300)});
    rig.start();
    rig.step(40);
    EXPECT_NEAR(rig.camera().lens.position, sim::module::focusPosition(300), 6);
}

} // namespace
