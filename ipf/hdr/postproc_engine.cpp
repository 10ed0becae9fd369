// "postproc": blending flattens the contrast. The host measures the quarter-size fused image against the reference,
// and the ISP applies the gains that restore the range of brightness to the caller's output.
#include "ipf/hdr/engines.h"
#include "ipf/hdr/exposure_table.h"
#include "ipf/hdr/isp_records.h"

namespace qv::hdr {
namespace {

using namespace ipf;

constexpr Geometry kWorkImage = packed(320, 240);

/// Entry k is about 4096 / k.
constexpr std::array<std::uint16_t, 64> kReciprocals = {
    4096, 4096, 2048, 1365, 1024, 819, 682, 585, 512, 455, 410, 372, 341, 315, 292, 273, 256, 240, 228, 216, 204, 195,
    186,  178,  170,  164,  158,  152, 146, 141, 136, 132, 128, 124, 120, 117, 114, 110, 108, 105, 102, 100, 98,  95,
    93,   91,   89,   87,   85,   84,  82,  80,  78,  77,  76,  74,  73,  72,  70,  69,  68,  67,  66,  65};

/// From one pixel of the work image to the next, in 1/1024 pixel of the quarter-size image.
struct ScalerStep {
    Word x;
    Word y;
};

struct PostprocBlock {
    BlockHeader header;
    Word curveMode; ///< 0: no tone curve
    Word appliesGains;
    Word stripeCount;
    Word chromaRowPairs;
    Word stripeChromaRowPairs; ///< of all stripes together
    Word stripeRowPairs;
    Word vectorsPerRow;
    Word quarterRowPairs;
    Word quarterVectorsPerRow;
    Word workVectorsPerRow;
    ScalerStep lumaStep;
    ScalerStep chromaStep;
    ImageRecord output;
    ImageRecord quarter;
    ImageRecord workImage;
};
QV_PIN_SIZE(PostprocBlock, 164);
QV_PIN_OFFSET(PostprocBlock, output, 0x44);

/// The step for a plane that is `subsampling` times smaller than the image.
ScalerStep scalerStep(Geometry quarter, Word subsampling)
{
    constexpr Word kSubpixels = 1024;
    const auto step = [subsampling](Word from, Word to) {
        return (from / subsampling - 1) * kSubpixels / (to / subsampling);
    };
    return {step(quarter.width, kWorkImage.width), step(quarter.height, kWorkImage.height)};
}

/// The part of the block that follows from the sizes alone.
PostprocBlock layOut(Geometry full, Geometry quarter)
{
    PostprocBlock block{};
    block.appliesGains = 1;
    block.stripeCount = divideUp(full.width, kStripeWidth);
    block.chromaRowPairs = divideUp(full.height / 2, 2);
    block.stripeChromaRowPairs = block.chromaRowPairs * block.stripeCount;
    block.stripeRowPairs = full.height / 2 * block.stripeCount;
    block.vectorsPerRow = divideUp(full.width, kVectorWidth);
    block.quarterRowPairs = divideUp(quarter.height, 2);
    block.quarterVectorsPerRow = divideUp(quarter.width, kVectorWidth);
    block.workVectorsPerRow = divideUp(kWorkImage.width, kVectorWidth);
    block.lumaStep = scalerStep(quarter, 1);
    block.chromaStep = scalerStep(quarter, 2);
    return block;
}

class PostprocEngine final : public Engine {
public:
    PostprocEngine()
        : Engine({QV_IPF_KIND_DEVICE, QV_IPF_KIND_DEVICE, QV_IPF_KIND_HDR_STATE, QV_IPF_KIND_EXPOSURE_TABLE},
                 QV_IPF_PROGRAM_POSTPROC)
    {
    }

private:
    enum Input { kPicture, kQuarter, kState, kReferenceTable };
    enum Device { kParameters, kTables, kWork };

    Needs declare(const Containers&) override
    {
        const std::size_t tableBytes = ReplicatedTables::bytesFor(2 * kLevelCount + kReciprocals.size());
        // The work image is described with its chroma; a buffer of its luma alone would end before the program does.
        return {.devices = {declareContainer(QV_IPF_KIND_DEVICE_READ, sizeof(PostprocBlock)),
                            declareContainer(QV_IPF_KIND_DEVICE_WRITE, tableBytes),
                            declareContainer(QV_IPF_KIND_DEVICE, kWorkImage.bytes())}};
    }

    qv_status work(const Buffers& buffers) override
    {
        const auto& state = buffers.inputs.data<qv_hdr_state>(kState);
        skip_start = state.onlyReferenceLeft();

        PostprocBlock block = layOut(state.full, state.quarter);
        block.header.ownAddress = buffers.devices.deviceAddress(kParameters);
        block.output = imageRecord(state.full, buffers.inputs.deviceAddress(kPicture));
        block.quarter = imageRecord(state.quarter, buffers.inputs.deviceAddress(kQuarter));
        block.workImage = imageRecord(kWorkImage, buffers.devices.deviceAddress(kWork));
        uploadBlock(buffers.devices, kParameters, block);

        qv_hdr_exposure_table fused{};
        countLevels(static_cast<const std::uint8_t*>(buffers.inputs.device(kQuarter).user_address), state.quarter,
                    fused);
        accumulateLevels(fused);

        constexpr LevelCounts kNoToneCurve{};
        ReplicatedTables tables;
        tables.append(kNoToneCurve);
        tables.append(gainTable(fused, buffers.inputs.data<qv_hdr_exposure_table>(kReferenceTable)));
        tables.append(kReciprocals);
        buffers.devices.upload(kTables, tables.bytes());
        return QV_OK;
    }
};

} // namespace

EnginePtr makePostprocEngine()
{
    return EnginePtr(new PostprocEngine);
}

} // namespace qv::hdr
