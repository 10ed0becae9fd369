/*
 * Simulates the hardware that the driver commands. Setters store registers, lens, light and ISP
 * data, start fixes crop and grid for a stream, and expose makes one frame, which picture and
 * readStatistics then look at. The light of a frame follows from the light mode, the flash named
 * by the last parameter record, and a charge that a main flash uses up. It passes through a
 * pipeline, so that it reaches the frames as late as an exposure does. A stream needs its start
 * before its first expose.
 */
#include "sim/windows/driver/imaging.h"

#include <algorithm>

namespace sim {
namespace {

constexpr std::size_t kStatisticsHeadBytes = 32;
// The buffer must have 16 bytes more per cell than readStatistics fills.
constexpr std::size_t kRoomPerCell = sizeof(RawCell) + 16;
constexpr std::uint64_t kTicksPerUs = 10;

/// A block of the parameter record: from its offset up to the byte that marks it as changed.
struct Block {
    std::size_t offset;
    std::size_t mark;
};
// The mark is the byte right after its block: {0x05A, 0x060} covers the six bytes 0x05A to 0x05F,
// and 0x060 tells whether they changed. Blocks must not overlap a mark, or the mirror would take
// marks over.
constexpr Block kBlocks[] = {{0x008, 0x01C},   {0x020, 0x048},  {0x04C, 0x058},   {0x05A, 0x060},   {0x062, 0x06A},
                             {0x06C, 0x086},   {0x088, 0x098},  {0x099, 0x09A},   {0x09C, 0x0B2},   {0x0B4, 0x0B6},
                             {0x0B8, 0x0BA},   {0x0BB, 0x0BD},  {0x0C0, 0x0D8},   {0x0DC, 0x0F4},   {0x0F8, 0x10C},
                             {0x110, 0x11C},   {0x120, 0x12C},  {0x12E, 0x132},   {0x134, 0x244},   {0x248, 0x298},
                             {0x29A, 0x29C},   {0x29E, 0x2A8},  {0x2AC, 0x2D4},   {0x2D8, 0x300},   {0x302, 0x382},
                             {0x384, 0xB88},   {0xB8C, 0x1390}, {0x1394, 0x1418}, {0x141C, 0x1624}, {0x1628, 0x1830},
                             {0x1834, 0x1A3C}, {0x1A3E, 0x20BE}};

SensorRegisters registersAt(ByteSpan bytes, std::size_t offset)
{
    // Ten bytes hold five 16-bit registers; the fine integration time is read to keep the order,
    // and dropped.
    const auto [fine, coarse, analog, digital, frameLength] = valueAt<std::array<std::uint16_t, 5>>(bytes, offset);
    return {coarse, analog, digital, frameLength};
}

/// The largest part of the pixel array that has the frame's shape, in whole quads.
RECT cropFor(Size frame)
{
    // One side is limited by the array and the other follows from the frame's shape. Dividing by 4
    // and multiplying again rounds down, as from 1283 to 1280. Neither side of the frame may be 0,
    // since both serve as divisors.
    const int width = std::min(module::kWidth, module::kHeight * frame.width / frame.height) / 4 * 4;
    const int height = std::min(module::kHeight, module::kWidth * frame.height / frame.width) / 4 * 4;
    const int left = (module::kWidth - width) / 2;
    const int top = (module::kHeight - height) / 2;
    return {left, top, left + width, top + height};
}

std::int64_t highWord(std::uint64_t value)
{
    return static_cast<std::int64_t>(value >> 32);
}

} // namespace

// ---- Streams and frames

ByteVector Imaging::start(const Stream& stream)
{
    stream_ = stream;
    // The next expose then lets exposure and light hold at once, without the delay.
    streaming_ = awaitsFirstFrame_ = true;
    hdrExposures.reset();
    // The mirror thus holds what was marked as changed since this start; lastUpload_ survives it.
    std::ranges::fill(mirror_, 0);
    // With the sensor switched over for a still, it is for the driver to fire the main flash.
    if (stream.mode == StreamMode::Still)
        strobeCharged_ = uploadedFlash_ == Flash::Main && !stream.hdr;

    crop_ = cropFor(stream.size);
    const auto across = [](LONG x) { return static_cast<double>(x) / module::kWidth; };
    const auto down = [](LONG y) { return static_cast<double>(y) / module::kHeight; };
    camera.view.crop = {across(crop_.left), down(crop_.top), across(crop_.right), down(crop_.bottom)};
    // This has to come before the record below, which takes its grid and sizes from the
    // stabilisation.
    stabilisation.start(stream.size);

    ByteWriter record;
    record.u32s({stream.frameRate, static_cast<std::uint32_t>(stream.mode)}).append(statisticsInfo());
    // Two words, 124 bytes of statistics info and two more words make 140 bytes, within the 144
    // that a Notification has after its kind.
    return record.u32s({stream.recording, stream.hdr}).bytes();
}

ByteVector Imaging::statisticsInfo() const
{
    constexpr int kLongGammaCurves = 1;
    const auto [width, height] = stream_.grid;
    ByteWriter info;
    // The second pair is never smaller than the module's own grid, even when the stream asks for a
    // coarser one.
    info.at(20).u32s({width, height, std::max(width, module::kGridWidth), std::max(height, module::kGridHeight)});
    info.u32s({Statistics::kBlockSize, module::kCellShift, module::kSumDepth}).append(stabilisation.gridDescription());
    info.at(80).u32s({kLongGammaCurves, stream_.size.width, stream_.size.height});
    return info.at(100).append(stabilisation.sizes()).at(124).bytes();
}

Flash Imaging::takeWantedLight()
{
    // A focus run can switch its light on between the trigger and the still. The flash fires all the same.
    if (lightMode_ == LightMode::Continuous && !strobeCharged_)
        return Flash::Torch;
    // Taking the charge away limits the main flash to one frame; later frames stay dark until it
    // is charged again. A pre-flash leaves the charge alone, so the main flash can still follow
    // once a parameter record names it.
    if (stream_.mode == StreamMode::Still || uploadedFlash_ == Flash::Main)
        return std::exchange(strobeCharged_, false) ? Flash::Main : Flash::Off;
    return lightMode_ == LightMode::Strobe ? Flash::PreFlash : Flash::Off;
}

bool Imaging::mainFlashIsDue() const
{
    // A main flash counts from the moment it can be fired until expose has taken it out of the
    // pipeline.
    return (strobeCharged_ && uploadedFlash_ == Flash::Main) || std::ranges::count(lightPipeline_, Flash::Main) > 0;
}

const Frame& Imaging::expose()
{
    const Flash wanted = takeWantedLight();
    if (std::exchange(awaitsFirstFrame_, false)) {
        // What was written before the stream began holds from this frame on.
        camera.sensor.preset(camera.sensor.written());
        // A torch or pre-flash fills the slots, so that it also lights the frames that follow. A
        // main flash goes into the front slot alone, or it would fire again on those frames.
        lightPipeline_.fill(wanted == Flash::Main ? Flash::Off : wanted);
        lightPipeline_.front() = wanted;
    } else {
        lightPipeline_.back() = wanted;
    }
    // The front slot is this frame's light. With three slots, a light entered at the back during
    // frame N + 1 moves up twice and lights frame N + 3.
    camera.flash = lightPipeline_.front();
    std::shift_left(lightPipeline_.begin(), lightPipeline_.end(), 1);
    // Shifting leaves the last slot unspecified, and mainFlashIsDue counts over the whole
    // pipeline.
    lightPipeline_.back() = Flash::Off;

    const Frame& frame = camera.step();
    if (frame.flash == Flash::Main)
        flashFrameTime_ = frame.timeUs * kTicksPerUs;
    return frame;
}

Nv12 Imaging::picture()
{
    const Size size = stream_.size;
    if (stream_.mode != StreamMode::Video)
        return isp.develop(camera.picture(size.width, size.height));
    // Video is developed at the size that the stabilisation needs for its warp, and not at the
    // stream's.
    const Size source = stabilisation.sourceSize();
    return stabilisation.warp(isp.develop(camera.picture(source.width, source.height)));
}

HRESULT Imaging::getSensorMode(Exchange& call)
{
    ByteWriter mode;
    mode.u32(std::llround(module::kPixelClockMhz * 1e6)).u16s({module::kLineLengthPixels, module::kFrameLengthLines});
    mode.u16s({module::kMinFinePixels, module::kFineMarginPixels, module::kMinCoarseLines, module::kCoarseMarginLines});
    // The corners are inclusive here, while crop_ ends one past the last pixel: 0 to 1280 goes out
    // as 0 and 1279, and as a width of 1280 below.
    mode.u16s({crop_.left, crop_.top, crop_.right - 1, crop_.bottom - 1});
    mode.u16s({crop_.right - crop_.left, crop_.bottom - crop_.top}).u8(1).u8(1);
    return call.answer(mode.at(44));
}

// ---- Statistics

HRESULT Imaging::readStatisticsInfo(Exchange& call)
{
    return call.answer(statisticsInfo());
}

HRESULT Imaging::readStatistics(Exchange& call)
{
    const auto [width, height] = stream_.grid;
    // Set before any check, so that a caller with a short buffer learns the size, even before the
    // first frame.
    call.returned = kStatisticsHeadBytes + kRoomPerCell * width * height;
    if (call.data.size() < call.returned)
        return kMoreData;
    const Frame& frame = camera.frame();
    if (frame.index < 0)
        return HRESULT_FROM_WIN32(ERROR_NOT_READY);

    const std::uint64_t time = frame.timeUs * kTicksPerUs;
    ByteWriter head;
    // Flash, a zero and the time in two halves take 16 bytes; the head's own size follows at 16.
    head.u32s({static_cast<int>(frame.flash), 0, static_cast<std::uint32_t>(time), highWord(time)});
    std::ranges::copy(head.u32(kStatisticsHeadBytes).at(kStatisticsHeadBytes).bytes(), call.data.begin());

    const std::vector<RawCell>& cells = camera.statistics(width, height).cells;
    std::memcpy(&call.data[kStatisticsHeadBytes], cells.data(), cells.size() * sizeof(RawCell));
    // Reached on success alone, so a failed read does not count for statisticsWereRead.
    lastFrameRead_ = frame.index;
    return S_OK;
}

// ---- Sensor, lens and light

HRESULT Imaging::setExposure(Exchange& call)
{
    require(call.data.size() == 20, "an exposure of another size");
    camera.sensor.write(registersAt(call.data, 0));
    // The registers end at byte 10; this is the last word, at 16.
    announcedExposureTime = call.word(4);
    return S_OK;
}

HRESULT Imaging::setHdrExposures(Exchange& call)
{
    require(call.data.size() == 104 && call.word(0) == 3, "HDR exposures of another size");
    // The triplets of registers start after the count, ten bytes apart. They are kept for later
    // and do not reach the sensor here.
    hdrExposures = {registersAt(call.data, 4), registersAt(call.data, 14), registersAt(call.data, 24)};
    return S_OK;
}

HRESULT Imaging::setLens(Exchange& call)
{
    if (camera.lens.fixedFocus)
        return kNotFound;
    camera.lens.position = valueAt<std::int32_t>(call.data, 0);
    return S_OK;
}

HRESULT Imaging::setLightMode(Exchange& call)
{
    // The limit keeps the cast below within the three light modes.
    require(call.data.size() == 8 && call.word(1) <= 2, "an unknown light mode");
    lightMode_ = LightMode{call.word(1)};
    // Any mode but strobe discards a charge that has not fired.
    strobeCharged_ = lightMode_ == LightMode::Strobe;
    return S_OK;
}

HRESULT Imaging::setLightPower(Exchange& call)
{
    // The node follows set, id and access in the head.
    const std::uint32_t node = valueAt(call.head, 24);
    require(node == 1 || node == 2, "power for an unknown light");
    (node == 1 ? strobePower : torchPower) = valueAt<std::int32_t>(call.data, 0);
    return S_OK;
}

HRESULT Imaging::getFlashFrameTime(Exchange& call)
{
    return call.answer(ByteWriter().u32s({static_cast<std::uint32_t>(flashFrameTime_), highWord(flashFrameTime_)}));
}

// ---- The ISP

HRESULT Imaging::setShading(Exchange& call)
{
    require(isp.uploadShading(call.data), "a shading table that is shorter than its grid");
    // The camera works with a copy of the correction, so it is fetched again after each upload,
    // here and in uploadParameters.
    camera.correction = isp.rawCorrection();
    return S_OK;
}

HRESULT Imaging::uploadParameters(Exchange& call)
{
    require(isp.uploadParameters(call.data) && call.word(0) <= 3, "a malformed parameter record");
    camera.correction = isp.rawCorrection();
    uploadedFlash_ = static_cast<Flash>(call.word(0));

    lastUpload_.assign(call.data.begin(), call.data.end());
    // This clears the first two words, the flash among them, which is why uploadedFlash_ is taken
    // from the call beforehand.
    std::fill_n(lastUpload_.begin(), kBlocks[0].offset, 0);
    for (const auto [offset, mark] : kBlocks) {
        // Reading a mark also clears it. The copy stops short of the mark, so the mirror's marks
        // stay 0.
        if (std::exchange(lastUpload_[mark], 0))
            std::copy(&lastUpload_[offset], &lastUpload_[mark], &mirror_[offset]);
    }
    return S_OK;
}

} // namespace sim
