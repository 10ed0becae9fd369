/*
 * Answers the plug-in's start-up queries from the public fields of Identity, as records with fixed
 * offsets. A getter lays its fields out in a ByteWriter and returns what call.answer makes of
 * them; where the camera lacks the thing asked for, it returns an error instead. The getters
 * change no field, so their order is free.
 */
#include "sim/windows/driver/identity.h"

namespace sim {

HRESULT Identity::getCameraType(Exchange& call)
{
    return call.answer(ByteWriter().at(4).u32(cameraType).at(24));
}

HRESULT Identity::getSensor(Exchange& call)
{
    ByteWriter record;
    record.append(bytesOf(sensorId)).text(sensorName).at(32).text(moduleName).at(96).text("Simulated camera");
    return call.answer(record.at(160));
}

HRESULT Identity::getNvm(Exchange& call)
{
    if (nvm.empty())
        return kNotFound;
    ByteWriter record;
    call.answer(record.u32(std::ssize(nvm))); // a short buffer learns the size
    // The writer still holds the size word, so the image follows at offset 4.
    return call.answer(record.append(nvm));
}

HRESULT Identity::getFlashInfo(Exchange& call, std::uint32_t lightMode) const
{
    return flashCapability != 0 ? call.answer(ByteWriter().u32s({flashCapability, lightMode})) : E_NOINTERFACE;
}

HRESULT Identity::getSettings(Exchange& call)
{
    const Settings& s = settings;
    ByteWriter record;
    record.u32s({s.sceneFlags, s.jpegQuality, s.brightness, s.contrast, s.hue, s.saturation});
    record.at(24).u32s({s.exposureFlags, s.flickerMode, s.evSixths, s.backlightCompensation});
    // The words before end at 24 and 40, and these at 60, so padding is needed just from 80 up to
    // 96.
    record.at(40).u32s({s.exposureValue, s.exposureTime, s.isoFlags, s.targetMode, s.focusFlags});
    record.at(60).u32s({s.whiteBalanceFlags, s.whiteBalanceKind, s.kelvin, s.whiteBalancePreset, s.flashFlags});
    return call.answer(record.at(96));
}

HRESULT Identity::getDownscale(Exchange& call)
{
    return call.answer(ByteWriter().u32(downscaleCode));
}

HRESULT Identity::getRawDump(Exchange& call)
{
    if (!rawDump)
        return kNotFound;
    const auto [frameNumber, width, height, format, time] = *rawDump;
    // The format ends at offset 20; the gap puts the 64-bit time at 24, low word first.
    return call.answer(ByteWriter().at(4).u32s({frameNumber, width, height, format}).at(24).u32s({time, time >> 32}));
}

} // namespace sim
