// The three HDR engines that run on the host: "hdr_state", "cdf" and "alignment".
#include "ipf/engine.h"
#include "ipf/hdr/engines.h"
#include "ipf/hdr/exposure_table.h"
#include "ipf/registration/registration.h"

namespace qv::hdr {
namespace {

using namespace ipf;

// The exposure, alignment, warp and postproc engines take this state as an input, and they hand
// results to each other through it, so it has to be filled before they run.
class StateEngine final : public Engine {
public:
    StateEngine() : Engine({QV_IPF_KIND_FRAME, QV_IPF_KIND_FRAME, QV_IPF_KIND_FRAME}) {}

private:
    Needs declare(const Containers&) override
    {
        return {.outputs = {declareContainer(QV_IPF_KIND_HDR_STATE, sizeof(qv_hdr_state))}};
    }

    qv_status work(const Buffers& buffers) override
    {
        // The first frame's header alone sets the sizes for all three frames. Assigning the whole
        // struct also zeroes the transforms and clears the warp failures, so a frame counts as
        // unregistered until alignment has written its transform.
        buffers.outputs.data<qv_hdr_state>(0) = initialState(geometryOf(buffers.inputs.header<qv_frame_descr>(0)));
        return QV_OK;
    }
};

class ExposureEngine final : public Engine {
public:
    ExposureEngine() : Engine({QV_IPF_KIND_FRAME, QV_IPF_KIND_FRAME, QV_IPF_KIND_FRAME, QV_IPF_KIND_HDR_STATE}) {}

private:
    // The inputs follow the order of the kinds in the constructor: the frames are 0 to 2 and the
    // state is 3.
    enum Input { kFirstFrame, kState = kFrameCount };
    static constexpr auto kFrameMissing = static_cast<qv_status>(4);

    Needs declare(const Containers&) override
    {
        qv_ipf_debug_print("cdf init done");
        const auto table = declareContainer(QV_IPF_KIND_EXPOSURE_TABLE, sizeof(qv_hdr_exposure_table));
        return {.outputs = std::vector(kExposureTableCount, table)};
    }

    qv_status work(const Buffers& buffers) override
    {
        qv_ipf_debug_print("cdf execute start");
        // The tables are built here and copied out at the end, so a missing frame ends the work
        // before any output is written. Only the first three receive counts; matching gets the
        // rest zeroed.
        std::array<qv_hdr_exposure_table, kExposureTableCount> tables{};
        for (int index = 0; index < kFrameCount; ++index) {
            const qv_frame_descr* frame = qv_ipf_buffer_container_to_frame(&buffers.inputs[kFirstFrame + index]);
            if (!frame || !frame->data)
                return kFrameMissing;
            countLevels(static_cast<const std::uint8_t*>(frame->data), geometryOf(*frame), tables[index]);
        }
        // Matching takes all tables at once, so it has to wait until every frame is counted. It is
        // handed the records in the shared state, not a copy.
        matchExposures(tables, buffers.inputs.data<qv_hdr_state>(kState).alignment);
        for (int index = 0; index < kExposureTableCount; ++index)
            buffers.outputs.data<qv_hdr_exposure_table>(index) = tables[index];
        qv_ipf_debug_print("cdf execute done");
        return QV_OK;
    }
};

/// Leaves the transforms in the state. Its outputs carry nothing: they order the warps after it.
class AlignmentEngine final : public Engine {
public:
    AlignmentEngine()
        : Engine(
              {QV_IPF_KIND_DEVICE, QV_IPF_KIND_DEVICE, QV_IPF_KIND_DEVICE, QV_IPF_KIND_DEVICE, QV_IPF_KIND_HDR_STATE})
    {
    }

private:
    enum Input { kFirstPyramid, kState = kPyramidCount };

    Needs declare(const Containers&) override
    {
        return {.outputs = std::vector(kFrameCount, declareContainer(QV_IPF_KIND_TRANSFORM, sizeof(Transform)))};
    }

    qv_status work(const Buffers& buffers) override
    {
        auto& state = buffers.inputs.data<qv_hdr_state>(kState);
        // Computed once from the shared records, before either pass switches a frame off, so both
        // passes see the same pyramids.
        const std::array levelCounts = pyramidLevels(state.alignment);
        std::array<Pyramid, kPyramidCount> pyramids;
        for (int index = 0; index < kPyramidCount; ++index) {
            const void* data = buffers.inputs.device(kFirstPyramid + index).user_address;
            pyramids[index] = {static_cast<const std::uint8_t*>(data), state.pyramid, levelCounts[index]};
        }

        // One frame at a time, so that a failure costs only that frame. It keeps a transform of zeros, which the
        // warp refuses.
        for (const int leftOut : {kFrameCount - 1, 0}) {
            // The change stays in this copy; the shared records keep both outer frames
            // registering. The first pass leaves out frame 2 and so registers frame 0, and the
            // second does the reverse.
            auto records = state.alignment;
            records[leftOut].registers = false;
            registerImages(pyramids, records, state.transforms);
        }
        // A failed registration does not show in the status. The warp engine finds out when the
        // transform gives it no usable grid.
        return QV_OK;
    }
};

} // namespace

EnginePtr makeStateEngine()
{
    return EnginePtr(new StateEngine);
}

EnginePtr makeExposureEngine()
{
    return EnginePtr(new ExposureEngine);
}

EnginePtr makeAlignmentEngine()
{
    return EnginePtr(new AlignmentEngine);
}

} // namespace qv::hdr
