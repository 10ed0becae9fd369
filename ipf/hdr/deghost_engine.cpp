// "deghost": the ISP compares the three aligned frames through their exposure tables and maps where something moved,
// so that fusion does not blend there.
#include "ipf/hdr/engines.h"
#include "ipf/hdr/exposure_table.h"
#include "ipf/hdr/isp_records.h"

namespace qv::hdr {
namespace {

using namespace ipf;

/// A pixel outside these levels is too dark or too bright to compare.
constexpr int kDarkLevel = 9;
constexpr int kBrightLevel = 245;

/// The map is worked on at half size, in square tiles of this side.
constexpr Word kTileSide = 64;

struct DeghostBlock {
    BlockHeader header;
    Word stripeRowPairs; ///< of all stripes together
    Word stripeCount;
    Word vectorsPerRow;
    Word halfVectorsPerRow;
    Word lastHalfVectorWidth;
    Word tileCount;
    Word tileColumns;
    Word tileRows;
    Word tilePitch;
    Word lastTileRows; ///< at full size
    Word mapRowPairs;
    Word mapStripeCount;
    Word mapVectorsPerRow;
    Word darkValues[kFrameCount];
    Word brightValues[kFrameCount];
    PlaneRecord frames[kFrameCount];
    PlaneRecord halfSizeArea; ///< the two work areas lie in the ghost map's buffer
    PlaneRecord tiledArea;
    PlaneRecord ghostMap;
    Word scratchAddress;
};
QV_PIN_SIZE(DeghostBlock, 188);
QV_PIN_OFFSET(DeghostBlock, darkValues, 0x40);
QV_PIN_OFFSET(DeghostBlock, halfSizeArea, 0x88);

/// The part of the block that follows from the size of the frames and the place of the map.
DeghostBlock layOut(Geometry frame, Word mapAddress)
{
    const Word halfWidth = frame.width / 2;
    const Word halfHeight = frame.height / 2;

    DeghostBlock block{};
    block.stripeCount = divideUp(frame.width, kStripeWidth);
    block.mapStripeCount = 1;
    block.mapRowPairs = divideUp(frame.height, 2);
    block.stripeRowPairs = block.mapRowPairs * block.stripeCount;
    block.vectorsPerRow = block.mapVectorsPerRow = divideUp(frame.width, kVectorWidth);
    block.halfVectorsPerRow = divideUp(halfWidth, kVectorWidth);
    block.lastHalfVectorWidth = halfWidth - (block.halfVectorsPerRow - 1) * kVectorWidth;
    block.tileColumns = block.tilePitch = divideUp(halfWidth, kTileSide);
    block.tileRows = divideUp(halfHeight, kTileSide);
    block.tileCount = block.tileColumns * block.tileRows;
    block.lastTileRows = frame.height - (block.tileRows - 1) * 2 * kTileSide;

    const Word tiledWidth = block.tileColumns * kTileSide;
    const Word tiledHeight = block.tileRows * kTileSide;
    block.halfSizeArea = {tiledWidth, halfHeight, frame.width, mapAddress + (frame.height - tiledHeight) * frame.width};
    block.tiledArea = {tiledWidth * 3 / 2, tiledHeight, frame.width, mapAddress};
    block.ghostMap = planeRecord(packed(frame.width, frame.height), mapAddress);
    return block;
}

class DeghostEngine final : public Engine {
public:
    DeghostEngine()
        : Engine({QV_IPF_KIND_FRAME, QV_IPF_KIND_FRAME, QV_IPF_KIND_FRAME, QV_IPF_KIND_EXPOSURE_TABLE,
                  QV_IPF_KIND_EXPOSURE_TABLE, QV_IPF_KIND_EXPOSURE_TABLE, QV_IPF_KIND_HDR_STATE, QV_IPF_KIND_DEVICE,
                  QV_IPF_KIND_DEVICE, QV_IPF_KIND_DEVICE},
                 QV_IPF_PROGRAM_DEGHOST)
    {
    }

private:
    enum Input { kReference = 1, kFirstTable = 3, kState = 6, kFirstFrameOnDevice };
    enum Device { kParameters = 6, kTables, kScratch, kDeviceCount };

    Needs declare(const Containers& given) override
    {
        frame_ = geometryOf(given.header<qv_frame_descr>(kReference));
        std::vector buffers(kDeviceCount, declareContainer(QV_IPF_KIND_DEVICE));
        buffers[kParameters] = declareContainer(QV_IPF_KIND_DEVICE_READ, sizeof(DeghostBlock));
        buffers[kTables] =
            declareContainer(QV_IPF_KIND_DEVICE_WRITE, ReplicatedTables::bytesFor(kFrameCount * kLevelCount));
        buffers[kScratch].data_size = sizeof(Word);
        return {{declareContainer(QV_IPF_KIND_DEVICE, packed(frame_.width, frame_.height).bytes())}, buffers};
    }

    qv_status work(const Buffers& buffers) override
    {
        DeghostBlock block = layOut(frame_, buffers.outputs.deviceAddress(0));
        block.header.ownAddress = buffers.devices.deviceAddress(kParameters);
        block.scratchAddress = buffers.devices.deviceAddress(kScratch);
        ReplicatedTables tables;
        for (int index = 0; index < kFrameCount; ++index) {
            const LevelCounts& mapping = buffers.inputs.data<qv_hdr_exposure_table>(kFirstTable + index).mapping;
            tables.append(mapping);
            block.darkValues[index] = mapping[kDarkLevel];
            block.brightValues[index] = mapping[kBrightLevel];
            block.frames[index] = planeRecord(frame_, buffers.inputs.deviceAddress(kFirstFrameOnDevice + index));
        }
        uploadBlock(buffers.devices, kParameters, block);
        buffers.devices.upload(kTables, tables.bytes());
        skip_start = buffers.inputs.data<qv_hdr_state>(kState).onlyReferenceLeft();
        return QV_OK;
    }

    Geometry frame_{};
};

} // namespace

EnginePtr makeDeghostEngine()
{
    return EnginePtr(new DeghostEngine);
}

} // namespace qv::hdr
