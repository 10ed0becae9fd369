// The first byte chooses one of the plug-in's decoders, and the rest is what the driver, a module or a file gave it.
#include "plugin/controller/portable/dvs_setup.h"
#include "plugin/controller/portable/modes.h"
#include "plugin/controller/portable/nvm_repack.h"
#include "plugin/controller/portable/sensor_mode.h"
#include "plugin/controller/portable/statistics_frame.h"
#include "plugin/controller/portable/stream.h"
#include "plugin/controller/portable/tuning_file.h"
#include "plugin/hdr/portable/resolutions.h"
#include "sim/tuning/sample_tuning.h"

#include <cmath>
#include <cstdlib>

using namespace qv;
using namespace qv::plugin;

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

Bytes restOf(ByteReader& input)
{
    return input.bytes(input.remaining());
}

// An empty part at the very end of the whole still counts as inside.
bool liesWithin(Bytes part, Bytes whole)
{
    return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

// Each decoder takes the reader by value and so moves its own copy. A refused record is fine; an
// accepted one must have a crop with area and a finite ratio for any 32-bit argument.
void sensorMode(ByteReader input)
{
    if (const auto readout = decodeSensorMode(input.read<ADVCI_SENSOR_MODE>()))
        require(readout->crop.width != 0 && readout->crop.height != 0 &&
                std::isfinite(readout->nonBlankRatio(input.u32())));
}

// What is accepted goes on to the conversion, which reads every cell.
void statistics(ByteReader input)
{
    // The tuning bytes, the reference to them and the context are built on the first call and kept
    // for the whole process. They are static together because the reference points into the bytes.
    static sim::ByteVector aiqb = sim::sampleTuning().aiqb();
    static const qv_aiq_tuning_binary tuning{aiqb.data(), static_cast<std::uint32_t>(aiqb.size())};
    static qv_isp_2_2_context* const isp = qv_isp_2_2_init(&tuning, 150, 150, nullptr, nullptr);

    const auto info = input.read<ADVCI_STATISTICS_INFO>();
    // The shift binds before the comparison, so the limit is 16 MiB, or 16777216 bytes. A
    // description that is refused counts as 0 and passes.
    require(isp && statisticsBufferSize(info).value_or(0) < 16 << 20);
    if (const auto frame = decodeStatistics(restOf(input), info)) {
        qv_aiq_color_grid* colours = nullptr;
        qv_aiq_focus_grid* sharpness = nullptr;
        qv_isp_2_2_statistics_convert(isp, &frame->raw, &colours, &sharpness);
    }
}

void streamAndRegion(ByteReader input)
{
    Stream stream;
    stream.record = input.read<ADVCI_STREAM_RECORD>();
    // Only the calls matter here; any setup or grid is an acceptable answer.
    dvsSetupOf(stream.record.statistics, true);
    dvsGridOf(stream.record.statistics);

    // The zoom is set first, so that the clipping and both mappings below work with the same one.
    stream.SetZoom(input.i32());
    const qv_aiq_af_window area = stream.clipToFrame(input.read<qv_aiq_rect>());
    const qv_aiq_af_window window = stream.MapRectToAiq(area);
    const qv_aiq_point centre = stream.MapPointToAiq(centreOf(area));
    // The window and the centre are mapped separately from the same area, so rounding could pull
    // them apart. The centre must still fall within the window, edges included.
    require(window.left >= 0 && window.left <= centre.x && centre.x <= window.left + window.width);
    require(window.top >= 0 && window.top <= centre.y && centre.y <= window.top + window.height);
    require(window.left + window.width <= QV_AIQ_COORD_MAX && window.top + window.height <= QV_AIQ_COORD_MAX);
}

void controlValue(ByteReader input)
{
    const std::int32_t value = input.i32();
    const auto flags = static_cast<std::uint32_t>(value);
    exposureValueFromTime(flags);
    // Zero and negative multiples of 5000 pass too.
    require(ExposureValueToTime(value) % 5000 == 0);
    require(isValidEv(evFromSixths(value)) && MapSaturation(value) <= 32);
    // Any mix of flag bits must lead to a scene that has a preset, and to a focus mode that turns
    // back into at least one flag.
    require(presetOf(sceneFromFlags(flags)) && focusModeToFlags(focusModeFromFlags(flags)) != 0);
}

void moduleMemory(ByteReader input)
{
    RepackNvm(restOf(input));
}

// Without the check, as for a file that was changed under the same size and time.
void tuningFile(ByteReader input)
{
    const Bytes file = restOf(input);
    // The same bytes go through both ways, so the parts must stay within the file even when the
    // check is left out.
    for (const ContainerCheck check : {ContainerCheck::Needed, ContainerCheck::PassedBefore}) {
        if (const auto parts = splitTuningFile(file, check))
            require(!parts->aiq.empty() && liesWithin(parts->aiq, file) && parts->driverPairs.size() % 2 == 0);
    }
}

void resolutionList(ByteReader input)
{
    const Bytes text = restOf(input);
    // The text has no terminating zero, so its length is passed along.
    require(parseResolutions({reinterpret_cast<const char*>(text.data()), text.size()}).size() <= 10);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The order gives the first byte its meaning: 9 % 7 = 2 chooses streamAndRegion. Moving or
    // inserting an entry makes saved inputs run another decoder.
    constexpr std::array kDecoders{sensorMode,   statistics, streamAndRegion, controlValue,
                                   moduleMemory, tuningFile, resolutionList};
    ByteReader input(Bytes(data, size));
    const auto decode = kDecoders[input.u8() % kDecoders.size()];
    decode(input);
    return 0;
}
