#pragma once

#include "sim/windows/camera_rig.h"

#include <gtest/gtest.h>

namespace sim {

/// The mean sRGB colour, from 0 to 255, of the middle of a patch of the chart.
inline Rgb patchColour(const Nv12& frame, int patch)
{
    const Picture picture = toPicture(frame);
    const Area area = Scene::chartPatch(patch);
    const int left = static_cast<int>((area.left + area.right) / 2 * picture.width) - 4;
    const int top = static_cast<int>((area.top + area.bottom) / 2 * picture.height) - 4;
    Rgb sum;
    for (int y = top; y < top + 8; ++y)
        for (int x = left; x < left + 8; ++x)
            sum = sum + Rgb{1.0f * picture.at(x, y, 0), 1.0f * picture.at(x, y, 1), 1.0f * picture.at(x, y, 2)};
    return sum * (1.0f / 64);
}

inline constexpr int kGreyPatch = 21;

/// Closes the rig: the plug-in has kept to the protocol, and holds nothing any more.
inline void expectCleanEnd(CameraRig& rig)
{
    rig.close();
    const CameraDriver& driver = rig.driver();
    EXPECT_EQ(driver.violations(), std::vector<std::string>{});
    EXPECT_EQ(driver.references(), 1u);
    EXPECT_EQ(driver.queues.events(), (std::array<HANDLE, 3>{}));
    EXPECT_EQ(driver.hdr.accelerator.liveBuffers(), 0u);
    EXPECT_EQ(driver.hdr.accelerator.openChannels(), 0u);
}

} // namespace sim
