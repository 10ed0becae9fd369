#include "sim/tuning/exposure_record.h"

#include "sim/camera/module.h"

namespace sim {

TuningRecord exposureRecord()
{
    using namespace exposure_offset;
    const auto gain = [](double value) { return fixedPoint(value, 16); };
    constexpr int kDeadBand = 20;

    ByteWriter out = recordBody();
    out.at(kEnabled).u32(1).u32(15);         // every feature but flash for contrast
    out.u32s({15000, gain(1), gain(1)});     // the first exposure
    out.u32s({65077, 52428, 45875, 131072}); // highlights: percentile, level, unused, allowance
    out.u16s({100, 10, 8192});               // low light: threshold, floor, factor
    out.u16s({5242, 16384});                 // range of the mid-tones
    out.u16s({kDeadBand, 1000, 384, 384, 32768});
    out.u16(256).u16(1).u8(1).u8(2);   // filter length, pre-flash, still and interpolation frames
    out.at(kProgramCount).u8(1).u8(1); // programs, modes

    out.at(kProgram).u32s({66, 10000, 25000, 66666}); // exposure time: least, two knees, most
    out.u32s({33333, 66666});                         // frame time
    out.u32s({gain(module::analogGain(module::kMinAnalogCode)), gain(module::analogGain(module::kMaxAnalogCode))});
    out.u32s({gain(2), gain(4)}); // knees
    out.u32s({gain(module::digitalGain(module::kMinDigitalCode)), gain(module::digitalGain(module::kMaxDigitalCode))});
    out.u8(0).u8(0).u16(1); // the normal preview uses that program

    out.at(kEvOffset).u32(0);
    out.u32s({100000, 0, 0});             // flash threshold
    out.u16s({2621, 3, 256});             // shadow level, cycles under the assist light, smoothing
    out.u16s({3932, 13107, 9830, 21299}); // face levels
    out.at(kDarkSubjectLevel).u16(0);
    out.at(kFaceMemory).u32(0).u16(3276);
    out.at(kDefaultFlickerMode).u16s({3, kDeadBand, kDeadBand});
    return {0x105, 107, out.bytes()};
}

} // namespace sim
