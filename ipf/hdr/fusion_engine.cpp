// "fusion": the ISP blends the three aligned frames, guided by the ghost map, into the caller's output and a
// quarter-size copy. With nothing but the reference left to blend, that frame becomes the output and the pipe ends.
#include "ipf/hdr/engines.h"
#include "ipf/hdr/fusion_block.h"

namespace qv::hdr {
namespace {

using namespace ipf;

// declare() sizes the buffers and work() fills the parameter block with their addresses. Both
// derive the tiling from the reference's header, so sizes and addresses agree. Pixels are taken
// from the device buffers, inputs 5 to 7, not from the frame containers.
class FusionEngine final : public Engine {
public:
    FusionEngine()
        : Engine({QV_IPF_KIND_FRAME, QV_IPF_KIND_FRAME, QV_IPF_KIND_FRAME, QV_IPF_KIND_DEVICE, QV_IPF_KIND_HDR_STATE,
                  QV_IPF_KIND_DEVICE, QV_IPF_KIND_DEVICE, QV_IPF_KIND_DEVICE, QV_IPF_KIND_DEVICE},
                 QV_IPF_PROGRAM_FUSION)
    {
    }

private:
    // Positions in the constructor's list of kinds, which must also match the order in which the
    // pipe wires the ports.
    enum Input { kReference = 1, kGhostMap = 3, kState, kFirstFrameOnDevice, kPicture = 8 };
    // Three fine images, two weight planes, one buffer for all coarse planes, and the parameter
    // block.
    enum Device { kFirstFineImage, kFirstWeightPlane = 3, kCoarsePlanes = 5, kParameters, kDeviceCount };

    static FusionTiling tilingOf(const Containers& given)
    {
        return FusionTiling(geometryOf(given.header<qv_frame_descr>(kReference)));
    }

    Needs declare(const Containers& given) override
    {
        const FusionTiling tiling = tilingOf(given);
        std::vector buffers(kDeviceCount, declareContainer(QV_IPF_KIND_DEVICE));
        for (int image = kFirstFineImage; image < kFirstWeightPlane; ++image)
            buffers[image].data_size = tiling.fineImage.bytes();
        // Weight planes have no chroma, so lumaBytes() covers them, while fine images need
        // bytes().
        for (int plane = kFirstWeightPlane; plane < kCoarsePlanes; ++plane)
            buffers[plane].data_size = tiling.weightPlane.lumaBytes();
        buffers[kCoarsePlanes].data_size = FusionTiling::kCoarsePlaneCount * tiling.coarsePlane.lumaBytes();
        buffers[kParameters] = declareContainer(QV_IPF_KIND_DEVICE_READ, sizeof(FusionBlock));
        // The quarter-size copy is the only output declared. The picture belongs to the caller and
        // arrives as an input.
        return {{declareContainer(QV_IPF_KIND_DEVICE, quarterGeometry(tiling.frame).bytes())}, buffers};
    }

    qv_status work(const Buffers& buffers) override
    {
        // The block is uploaded before the state is checked, so this happens even when only the
        // reference is left.
        uploadBlock(buffers.devices, kParameters, fusionBlock(tilingOf(buffers.inputs), addressesOf(buffers)));
        if (!buffers.inputs.data<qv_hdr_state>(kState).onlyReferenceLeft())
            return QV_OK;
        const qv_ipf_device_frame& reference = buffers.inputs.device(kFirstFrameOnDevice + kReferenceFrame);
        // A successful copy returns kReferenceOnly, which qv_ipf_pipes_hdr_execute() reports as
        // QV_OK. A failed copy must return an error, or the caller would take an unwritten picture
        // for a result.
        return copyDeviceBuffer(reference, buffers.inputs.device(kPicture)) ? kReferenceOnly : QV_ERR_GENERAL;
    }

    static FusionAddresses addressesOf(const Buffers& buffers)
    {
        const auto input = [&buffers](int index) { return buffers.inputs.deviceAddress(index); };
        const auto own = [&buffers](int index) { return buffers.devices.deviceAddress(index); };
        // The frames keep their order, 0 to 2, since the block names the reference by index.
        return {.block = own(kParameters),
                .frames = {input(kFirstFrameOnDevice), input(kFirstFrameOnDevice + 1), input(kFirstFrameOnDevice + 2)},
                .ghostMap = input(kGhostMap),
                .fineImages = {own(kFirstFineImage), own(kFirstFineImage + 1), own(kFirstFineImage + 2)},
                .weightPlanes = {own(kFirstWeightPlane), own(kFirstWeightPlane + 1)},
                .coarsePlanes = own(kCoarsePlanes),
                .quarter = buffers.outputs.deviceAddress(0),
                .output = input(kPicture)};
    }
};

} // namespace

EnginePtr makeFusionEngine()
{
    return EnginePtr(new FusionEngine);
}

} // namespace qv::hdr
