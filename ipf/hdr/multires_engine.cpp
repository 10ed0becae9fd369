// "multires": the ISP maps a frame's luma through its exposure table and halves it into a pyramid for registration.
#include "ipf/hdr/engines.h"
#include "ipf/hdr/exposure_table.h"
#include "ipf/hdr/isp_records.h"

namespace qv::hdr {
namespace {

using namespace ipf;

constexpr int kTableCount = 4;

struct MultiresBlock {
    BlockHeader header;
    Word reserved1;
    std::int32_t levelCount;
    Word imageCount;
    Word tableInUse[kTableCount];
    Word reserved2[6];
    Word rowPairs[kMostPyramidLevels];
    Word vectorsPerRow[kMostPyramidLevels];
    PlaneRecord sources[kImageSlots];
    PlaneRecord levels[kImageSlots][kMostPyramidLevels];
};
QV_PIN_SIZE(MultiresBlock, 1232);
QV_PIN_OFFSET(MultiresBlock, rowPairs, 0x40);
QV_PIN_OFFSET(MultiresBlock, sources, 0x70);
QV_PIN_OFFSET(MultiresBlock, levels, 0x110);

MultiresBlock multiresBlock(Geometry frame, Word ownAddress, Word frameAddress, Word pyramidAddress)
{
    MultiresBlock block{};
    block.header.ownAddress = ownAddress;
    block.levelCount = pyramidLevelCount(frame);
    block.imageCount = 1;
    block.tableInUse[0] = 1;
    block.sources[0] = planeRecord(rowAligned(frame.width, frame.height), frameAddress);

    // Every level has the rows of level 0: level 2 lies beside level 1, on the same rows, so a level with rows of
    // its own width would run into the next one, and registration reads them all with one stride.
    const Word stride = pyramidGeometry(frame).stride;
    Word address = pyramidAddress;
    for (int index = 0; index < block.levelCount; ++index) {
        const Geometry level = {frame.width >> index, frame.height >> index, stride};
        block.rowPairs[index] = divideUp(level.height, 2);
        block.vectorsPerRow[index] = divideUp(level.width, kVectorWidth);
        block.levels[0][index] = planeRecord(level, address);
        const bool nextLiesBeside = index == 1;
        address += nextLiesBeside ? roundUp(level.width, kRowAlignment) : level.lumaBytes();
    }
    return block;
}

class MultiresEngine final : public Engine {
public:
    MultiresEngine()
        : Engine({QV_IPF_KIND_FRAME, QV_IPF_KIND_EXPOSURE_TABLE, QV_IPF_KIND_DEVICE}, QV_IPF_PROGRAM_MULTIRES)
    {
    }

private:
    enum Input { kFrame, kExposureTable, kFrameOnDevice };
    enum Device { kParameters, kTables };

    Needs declare(const Containers& given) override
    {
        frame_ = geometryOf(given.header<qv_frame_descr>(kFrame));
        // The levels are laid out with aligned rows; a buffer of packed rows would end before the last of them.
        return {{declareContainer(QV_IPF_KIND_DEVICE, pyramidGeometry(frame_).bytes())},
                {declareContainer(QV_IPF_KIND_DEVICE_READ, sizeof(MultiresBlock)),
                 declareContainer(QV_IPF_KIND_DEVICE_WRITE, ReplicatedTables::bytesFor(kTableCount * kLevelCount))}};
    }

    qv_status work(const Buffers& buffers) override
    {
        qv_ipf_debug_print("Init args multires\n");
        const MultiresBlock block =
            multiresBlock(frame_, buffers.devices.deviceAddress(kParameters),
                          buffers.inputs.deviceAddress(kFrameOnDevice), buffers.outputs.deviceAddress(0));
        ReplicatedTables tables;
        tables.append(buffers.inputs.data<qv_hdr_exposure_table>(kExposureTable).mapping);
        for (int unused = 1; unused < kTableCount; ++unused)
            tables.append(LevelCounts{});
        qv_ipf_debug_print("Init args multires done\n");

        uploadBlock(buffers.devices, kParameters, block);
        qv_ipf_debug_print("multires first memcpy done\n");
        buffers.devices.upload(kTables, tables.bytes());
        return QV_OK;
    }

    Geometry frame_{};
};

} // namespace

EnginePtr makeMultiresEngine()
{
    return EnginePtr(new MultiresEngine);
}

} // namespace qv::hdr
