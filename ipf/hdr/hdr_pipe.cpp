// The HDR pipe merges three exposures of one scene.
//
// Exposure tables bring the frames onto one scale of brightness, the ISP builds pyramids from them, and the host finds
// how the camera moved. The ISP then warps the outer frames onto the reference, maps what moved in the scene, blends
// the frames and restores the contrast.
#include "ipf/engine.h"
#include "ipf/hdr/engines.h"
#include "ipf/pipe_builder.h"

using namespace qv::hdr;
using namespace qv::ipf;

namespace {

constexpr int kEngineCount = 12;

/// The pipe's inputs, in the order of its input list.
enum Input { kFrame0, kFrame1, kFrame2, kIndexOf0, kIndexOf2, kDevice0, kDevice1, kDevice2, kPicture };

bool isWorkableSide(int side)
{
    return side > 0 && side <= kLongestSide && side % 2 == 0;
}

bool holdsImage(const qv_ipf_device_frame& buffer, const qv_frame_descr& like)
{
    return buffer.frame.width == like.width && buffer.frame.height == like.height &&
           buffer.size >= packed(like.width, like.height).bytes();
}

/// Warping and fusion find the chroma at width x height, so rows must be packed. The pyramids' source is described
/// with aligned rows all the same, and that extent must lie in the buffer too.
bool isWorkableInput(const qv_ipf_device_frame& input, const qv_frame_descr& like)
{
    const qv_frame_descr& frame = input.frame;
    return holdsImage(input, like) && frame.stride == frame.width && frame.size >= geometryOf(frame).bytes() &&
           input.size >= rowAligned(frame.width, frame.height).lumaBytes() && (input.user_address || !frame.data);
}

/// Fusion and post-processing write the picture with packed rows.
bool isWorkableOutput(const qv_ipf_device_frame& output, const qv_frame_descr& like)
{
    return holdsImage(output, like) && output.frame.stride == output.frame.width;
}

PipePtr wireEngines(PipeBuilder& pipe)
{
    const Node in = pipe.input();
    const Port state = pipe.add(makeStateEngine(), {in[kFrame0], in[kFrame1], in[kFrame2]})[0];
    const Node tables = pipe.add(makeExposureEngine(), {in[kFrame0], in[kFrame1], in[kFrame2], state});

    // Each pyramid reads its own table, the one made from the table of the same index.
    const auto pyramid = [&](int frame, int table) {
        return pipe.add(makeMultiresEngine(),
                        {in[kFrame0 + frame], tables[kFirstPyramidTable + table], in[kDevice0 + frame]})[0];
    };
    const Port pyramid0 = pyramid(0, 0);
    const Port pyramid1 = pyramid(1, 1);
    const Port pyramid2 = pyramid(2, 2);
    const Port pyramid1For2 = pyramid(kReferenceFrame, kMatchedReferenceTable);
    const Node aligned = pipe.add(makeAlignmentEngine(), {pyramid0, pyramid1, pyramid2, pyramid1For2, state});

    const auto warp = [&](int frame, Input index) {
        return pipe.add(makeWarpEngine(), {in[kFrame0 + frame], in[kFrame1], aligned[frame], state, in[index],
                                           in[kDevice0 + frame], in[kDevice1]})[0];
    };
    const Port warped0 = warp(0, kIndexOf0);
    const Port warped2 = warp(2, kIndexOf2);

    const Port ghosts =
        pipe.add(makeDeghostEngine(), {warped0, in[kFrame1], warped2, tables[0], tables[1], tables[kUntrimmedLastTable],
                                       state, in[kDevice0], in[kDevice1], in[kDevice2]})[0];
    const Port quarter = pipe.add(makeFusionEngine(), {warped0, in[kFrame1], warped2, ghosts, state, in[kDevice0],
                                                       in[kDevice1], in[kDevice2], in[kPicture]})[0];
    pipe.add(makePostprocEngine(), {in[kPicture], quarter, state, tables[kReferenceFrame]});
    return pipe.finish({in[kPicture]});
}

} // namespace

struct qv_ipf_hdr_pipe {
public:
    /// Throws qv::Error for frames that the stages cannot take.
    qv_ipf_hdr_pipe(const qv_ipf_device_frame* const inputs[], const qv_ipf_device_frame* output,
                    const qv_ipf_acc_ops* acc, const qv_ipf_devmem_ops* devmem);
    qv_ipf_hdr_pipe(const qv_ipf_hdr_pipe&) = delete;
    qv_ipf_hdr_pipe& operator=(const qv_ipf_hdr_pipe&) = delete;

    qv_ipf_pipe* pipe() const { return pipe_.get(); }

private:
    ListPtr inputList();

    // What the pipe's input list points to.
    std::array<qv_ipf_device_frame, kFrameCount> frames_{};
    qv_ipf_device_frame output_{};
    std::array<std::int32_t, 2> outerFrameIndices_ = {0, kFrameCount - 1};
    std::uint64_t valueHeader_ = 0;

    PipePtr pipe_;
};

qv_ipf_hdr_pipe::qv_ipf_hdr_pipe(const qv_ipf_device_frame* const inputs[], const qv_ipf_device_frame* output,
                                 const qv_ipf_acc_ops* acc, const qv_ipf_devmem_ops* devmem)
{
    require(inputs && inputs[0] && inputs[1] && inputs[2] && output && acc && devmem);
    frames_ = {*inputs[0], *inputs[1], *inputs[2]};
    output_ = *output;

    const qv_frame_descr& reference = frames_[kReferenceFrame].frame;
    require(isWorkableSide(reference.width) && isWorkableSide(reference.height) &&
            isWorkableOutput(output_, reference));
    for (const qv_ipf_device_frame& frame : frames_)
        require(isWorkableInput(frame, reference));

    PipeBuilder builder("hdr-pipe", kEngineCount, inputList(), acc, devmem);
    pipe_ = wireEngines(builder);
}

ListPtr qv_ipf_hdr_pipe::inputList()
{
    std::vector<qv_ipf_container_descr> shapes;
    std::vector<void*> data;
    const auto add = [&](qv_ipf_container_kind kind, std::size_t size, void* header, void* content) {
        shapes.push_back(declareContainer(kind, size));
        shapes.back().count = 0;
        shapes.back().header = header;
        data.push_back(content);
    };
    for (qv_ipf_device_frame& input : frames_)
        add(QV_IPF_KIND_FRAME, input.frame.size, &input.frame, input.frame.data);
    for (std::int32_t& index : outerFrameIndices_)
        add(QV_IPF_KIND_VALUE, sizeof index, &valueHeader_, &index);
    for (qv_ipf_device_frame& input : frames_)
        add(QV_IPF_KIND_DEVICE, input.frame.size, &input, input.handle);
    add(QV_IPF_KIND_DEVICE, frames_[kReferenceFrame].frame.size, &output_, output_.handle);

    const qv_ipf_descr_list descriptors = {shapes.data(), static_cast<std::int32_t>(shapes.size())};
    ListPtr list(qv_ipf_buffer_list_create(&descriptors));
    for (std::size_t index = 0; list && index < shapes.size(); ++index)
        qv_ipf_buffer_container_populate(&list->items[index], shapes[index].header, data[index]);
    return list;
}

qv_status qv_ipf_pipes_hdr_create(qv_ipf_hdr_pipe** pipe, const qv_ipf_device_frame* const inputs[3],
                                  const qv_ipf_device_frame* output, const qv_ipf_acc_ops* acc, const void*,
                                  const qv_ipf_devmem_ops* devmem)
{
    if (!pipe)
        return QV_ERR_ARGUMENT;
    *pipe = nullptr;
    return qv::guarded([&] {
        *pipe = new qv_ipf_hdr_pipe(inputs, output, acc, devmem);
        return QV_OK;
    });
}

qv_status qv_ipf_pipes_hdr_configure(qv_ipf_hdr_pipe* pipe)
{
    return pipe ? qv_ipf_pipe_init_engines(pipe->pipe()) : QV_ERR_ARGUMENT;
}

qv_status qv_ipf_pipes_hdr_execute(qv_ipf_hdr_pipe* pipe, uint32_t* result)
{
    qv_ipf_debug_print("inside qv_ipf_pipe_hdr_execute");
    if (result)
        *result = 0;
    qv_ipf_buffer_list* results = nullptr;
    const qv_status status = pipe ? qv_ipf_pipe_execute_engines(pipe->pipe(), &results) : QV_ERR_ARGUMENT;
    // The reference alone is a picture the caller can deliver; after any other failure the output is not written, and
    // a status of 0 would hand it on as one.
    return status == kReferenceOnly ? QV_OK : status;
}

qv_status qv_ipf_pipes_hdr_destroy(qv_ipf_hdr_pipe* pipe)
{
    delete pipe;
    return QV_OK;
}
