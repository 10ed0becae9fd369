#include "ipf/pipe.h"

#include "ipf/isp_channel.h"
#include "ipf/require.h"

#include <algorithm>
#include <chrono>
#include <cstring>

using namespace qv::ipf;

namespace {

constexpr std::size_t kInputSlot = 0;
constexpr std::size_t kLongestName = 31;

/// The runtime log names every pipe's engines after the HDR pipe's.
const char* engineName(std::size_t slot)
{
    static constexpr const char* kNames[] = {"EMPTY",    "hdr_state", "cdf",       "multires", "multires",
                                             "multires", "multires",  "alignment", "warp",     "warp",
                                             "deghost",  "fusion",    "postproc"};
    return kNames[slot < std::size(kNames) ? slot : 0];
}

class Stopwatch {
public:
    unsigned long milliseconds() const
    {
        return static_cast<unsigned long>((std::chrono::steady_clock::now() - start_) / std::chrono::milliseconds(1));
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

bool isComplete(const qv_ipf_acc_ops& ops)
{
    return ops.create && ops.query && ops.load_program_file && ops.load_program_resource && ops.send_program &&
           ops.bind_buffer && ops.start && ops.release;
}

bool isComplete(const qv_ipf_devmem_ops& ops)
{
    return ops.allocate && ops.release && ops.user_address && ops.device_address;
}

template <typename Table>
std::optional<Table> copyOf(const Table* table)
{
    require(!table || isComplete(*table));
    return table ? std::optional(*table) : std::nullopt;
}

ListPtr createList(const qv_ipf_descr_list* descriptors)
{
    qv_ipf_buffer_list* list = nullptr;
    requireOk(qv_ipf_buffer_list_create_from_descr(descriptors, &list));
    return ListPtr(list);
}

void allocateHeaders(const ListPtr& list)
{
    for (qv_ipf_buffer_container& container : containersOf(list.get()))
        requireOk(qv_ipf_buffer_container_init_header(&container));
}

} // namespace

qv_ipf_pipe::qv_ipf_pipe(const char* name, int capacity, const qv_ipf_acc_ops* acc, const qv_ipf_devmem_ops* devmem)
    : name_(name && std::strlen(name) <= kLongestName ? name : ""), slotCount_(static_cast<std::size_t>(capacity) + 2),
      acc_(copyOf(acc)), devmem_(copyOf(devmem))
{
    require(capacity >= 0);
    slots_.reserve(slotCount_);
}

qv_ipf_pipe::~qv_ipf_pipe()
{
    for (std::size_t index = kInputSlot + 1; index < slots_.size(); ++index) {
        releaseAll(slots_[index].devices);
        releaseAll(slots_[index].outputs);
    }
}

void qv_ipf_pipe::setInput(qv_ipf_engine_descr* node, qv_ipf_buffer_list* inputs)
{
    require(node && inputs && slots_.empty());
    slots_.push_back({.engine = EnginePtr(node), .outputs = ListPtr(inputs)});
}

void qv_ipf_pipe::addEngine(qv_ipf_engine_descr* engine, qv_ipf_input_link_set* links)
{
    require(slots_.size() < slotCount_, QV_ERR_GENERAL);
    require(engine && links && !slots_.empty() && find(engine) == slots_.size());
    slots_.push_back({.engine = EnginePtr(engine), .links = LinkSetPtr(links)});
}

void qv_ipf_pipe::initEngines()
{
    require(phase_ == Phase::Building && slots_.size() == slotCount_);
    phase_ = Phase::Spent;
    for (std::size_t index = kInputSlot + 1; index < slotCount_; ++index) {
        connectInputs(index);
        Slot& slot = slots_[index];
        qv_ipf_descr_list* outputs = nullptr;
        qv_ipf_descr_list* devices = nullptr;
        if (slot.engine->prepare)
            slot.engine->prepare(slot.engine.get(), slot.inputs.get(), &outputs, &devices);
        slot.outputs = createList(outputs);
        slot.devices = createList(devices);
        allocateHeaders(slot.outputs);
        allocateHeaders(slot.devices);
    }
    phase_ = Phase::Initialised;
}

qv_ipf_buffer_list* qv_ipf_pipe::execute()
{
    qv_ipf_debug_print("inside qv_ipf_execute_engines");
    require(phase_ == Phase::Initialised);
    phase_ = Phase::Spent;
    for (std::size_t index = kInputSlot + 1; index + 1 < slotCount_; ++index) {
        const Slot& slot = slots_[index];
        bindInputs(slot);
        allocateData(slot.outputs);
        const qv_status status = slot.devices ? runOnIsp(index) : runOnHost(index);
        releaseSpentInputs(index);
        requireOk(status);
    }

    // What the engines made becomes the caller's, so they forget it. The caller's own list stays as it was.
    const Slot& outputNode = slots_.back();
    bindInputs(outputNode);
    for (const Source source : outputNode.sources) {
        if (source.slot != kInputSlot)
            qv_ipf_buffer_container_populate(&output(source), nullptr, nullptr);
    }
    return outputNode.inputs.get();
}

/// The engine's slot, or the number of slots in use when it has none.
std::size_t qv_ipf_pipe::find(const qv_ipf_engine_descr* engine) const
{
    const auto holdsEngine = [engine](const Slot& slot) { return slot.engine.get() == engine; };
    return std::ranges::find_if(slots_, holdsEngine) - slots_.begin();
}

qv_ipf_buffer_container& qv_ipf_pipe::output(Source source) const
{
    const auto outputs = containersOf(slots_[source.slot].outputs.get());
    require(source.output < outputs.size() && source.output < QV_IPF_MAX_OUTPUTS);
    return outputs[source.output];
}

/// Follows the slot's links and gives it an input list that has its producers' shapes and headers, but no data yet.
void qv_ipf_pipe::connectInputs(std::size_t index)
{
    Slot& slot = slots_[index];
    // Links are checked against what exists: a wrong position, index or count would read a list that is not there.
    // Consumers share a result rather than own it, so one linked twice is still freed once, after its last consumer.
    require(slot.links->count >= std::max(slot.engine->inputs.count, 0));
    std::vector<qv_ipf_container_descr> shapes;
    for (const qv_ipf_input_link& link : std::span(slot.links->links, slot.links->count)) {
        const Source source = {find(link.source), static_cast<std::size_t>(link.output_index)};
        require(source.slot < index);
        const qv_ipf_buffer_container& from = output(source);
        shapes.push_back({from.is_list, from.kind, from.count, from.data_size, nullptr, from.header_size});
        slot.sources.push_back(source);
        slots_[source.slot].lastConsumer[source.output] = index;
    }
    const qv_ipf_descr_list descriptors = {shapes.data(), slot.links->count};
    slot.inputs = createList(&descriptors);
    for (std::size_t input = 0; input < shapes.size(); ++input)
        slot.inputs->items[input].header = output(slot.sources[input]).header;
}

void qv_ipf_pipe::bindInputs(const Slot& slot) const
{
    for (std::size_t input = 0; input < slot.sources.size(); ++input) {
        const qv_ipf_buffer_container& from = output(slot.sources[input]);
        qv_ipf_buffer_container_populate(&slot.inputs->items[input], from.header, from.cell ? *from.cell : nullptr);
    }
}

void qv_ipf_pipe::allocateData(const ListPtr& list) const
{
    for (qv_ipf_buffer_container& container : containersOf(list.get()))
        requireOk(qv_ipf_buffer_container_init_data(&container, devmem()));
}

qv_status qv_ipf_pipe::runOnHost(std::size_t index)
{
    const Slot& slot = slots_[index];
    require(slot.engine->run);
    const Stopwatch stopwatch;
    const qv_status status = slot.engine->run(slot.engine.get(), slot.inputs.get(), slot.outputs.get(), nullptr);
    qv_ipf_debug_print("host based engine %s runtime %lu ms", engineName(index), stopwatch.milliseconds());
    return status;
}

qv_status qv_ipf_pipe::runOnIsp(std::size_t index)
{
    const Slot& slot = slots_[index];
    qv_ipf_engine_descr& engine = *slot.engine;
    const auto call = [&](qv_ipf_engine_step step) {
        return step ? step(&engine, slot.inputs.get(), slot.outputs.get(), slot.devices.get()) : QV_OK;
    };

    require(acc_ && devmem_, QV_ERR_GENERAL);
    IspChannel channel(*acc_);
    const bool ready = channel.isReady();
    allocateData(slot.devices);
    qv_ipf_debug_print("inside qv_ipf_pipe_hdr_execute Isp engine start");
    const qv_status status = call(engine.pre_run);
    qv_ipf_debug_print("Preprocess done");
    require(ready, QV_ERR_GENERAL);

    channel.sendProgram(engine);
    channel.bind(containersOf(slot.devices.get()));
    const Stopwatch stopwatch;
    if (!engine.skip_start)
        channel.start();
    qv_ipf_debug_print("Isp based engine %s runtime %lu ms", engineName(index), stopwatch.milliseconds());

    call(engine.post_run);
    releaseAll(slot.devices);
    channel.close();
    return status;
}

void qv_ipf_pipe::releaseSpentInputs(std::size_t index)
{
    for (const Source source : slots_[index].sources) {
        if (source.slot != kInputSlot && slots_[source.slot].lastConsumer[source.output] == index)
            release(output(source));
    }
}

/// Does nothing the second time.
void qv_ipf_pipe::release(qv_ipf_buffer_container& container) const
{
    qv_ipf_buffer_container_dealloc_data(&container, devmem());
    std::free(container.header);
    container.header = nullptr;
}

void qv_ipf_pipe::releaseAll(const ListPtr& list) const
{
    for (qv_ipf_buffer_container& container : containersOf(list.get()))
        release(container);
}
