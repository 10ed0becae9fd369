/*
 * Connects the C callbacks of an engine descriptor to the virtual functions of Engine. The
 * constructor declares the inputs and installs the callbacks; onPrepare checks the given
 * containers, asks the engine for its needs and publishes them; onWork and onFinish wrap the three
 * buffer lists and pass them on. The published lists point into vectors that the engine owns, so
 * these must not change while a list is in use.
 */
#include "ipf/engine.h"

#include <algorithm>
#include <cstring>

namespace qv::ipf {
namespace {

std::uint32_t headerSizeOf(qv_ipf_container_kind kind)
{
    switch (kind) {
    case QV_IPF_KIND_FRAME:
        return sizeof(qv_frame_descr);
    case QV_IPF_KIND_DEVICE:
    case QV_IPF_KIND_DEVICE_READ:
    case QV_IPF_KIND_DEVICE_WRITE:
        return sizeof(qv_ipf_device_frame);
    case QV_IPF_KIND_FACE_LIST:
        return sizeof(qv_face_list);
    case QV_IPF_KIND_VALUE:
        return sizeof(std::uint64_t);
    default:
        return sizeof(std::uint32_t);
    }
}

// Borrows the vector's storage: the result goes stale once the vector grows, is replaced or is
// destroyed.
qv_ipf_descr_list listOf(std::vector<qv_ipf_container_descr>& descriptors)
{
    return {descriptors.data(), static_cast<std::int32_t>(descriptors.size())};
}

bool fits(const qv_ipf_buffer_container& container, const qv_ipf_container_descr& declared)
{
    return !container.is_list && container.kind == declared.kind;
}

} // namespace

void Containers::upload(std::size_t index, std::span<const std::byte> bytes) const
{
    const qv_ipf_device_frame& buffer = device(index);
    // A device buffer declared with 0 bytes has no user address, so even an empty upload to it is
    // refused.
    require(buffer.user_address && bytes.size() <= buffer.size);
    std::memcpy(buffer.user_address, bytes.data(), bytes.size());
}

qv_ipf_container_descr declareContainer(qv_ipf_container_kind kind, std::size_t dataSize)
{
    return {
        .kind = kind, .count = 1, .data_size = static_cast<std::uint32_t>(dataSize), .header_size = headerSizeOf(kind)};
}

Engine::Engine(std::initializer_list<qv_ipf_container_kind> inputKinds, int program) : qv_ipf_engine_descr{}
{
    for (const qv_ipf_container_kind kind : inputKinds)
        declaredInputs_.push_back(declareContainer(kind));
    // Taken only after the loop, because each push_back may move the storage.
    inputs = listOf(declaredInputs_);
    program_index = program;
    prepare = onPrepare;
    // Deletes through the virtual destructor, so an engine must have been created with new.
    deinit = [](qv_ipf_engine_descr* self) { delete static_cast<Engine*>(self); };
    if (program) {
        pre_run = onWork;
        post_run = onFinish;
    } else {
        run = onWork;
    }
}

qv_status Engine::onPrepare(qv_ipf_engine_descr* self, qv_ipf_buffer_list* given, qv_ipf_descr_list** outputList,
                            qv_ipf_descr_list** deviceList)
{
    return guarded([&] {
        auto& engine = *static_cast<Engine*>(self);
        // Compares the lengths too, so a missing or surplus input is refused before declare can
        // rely on the kinds.
        require(std::ranges::equal(containersOf(given), engine.declaredInputs_, fits));
        engine.needs_ = engine.declare(Containers(given));
        // Assigning needs_ replaced both vectors, so the lists have to be pointed at them anew.
        engine.outputs = listOf(engine.needs_.outputs);
        engine.devices = listOf(engine.needs_.devices);
        *outputList = engine.outputs.count > 0 ? &engine.outputs : nullptr;
        *deviceList = engine.devices.count > 0 ? &engine.devices : nullptr;
        return QV_OK;
    });
}

qv_status Engine::onWork(qv_ipf_engine_descr* self, qv_ipf_buffer_list* inputList, qv_ipf_buffer_list* outputList,
                         qv_ipf_buffer_list* deviceList)
{
    const Buffers buffers = {Containers(inputList), Containers(outputList), Containers(deviceList)};
    const qv_status status = guarded([&] { return static_cast<Engine*>(self)->work(buffers); });
    // On success the flag is left as work set it, since an engine may itself choose to skip its
    // program.
    if (status != QV_OK)
        self->skip_start = true;
    return status;
}

qv_status Engine::onFinish(qv_ipf_engine_descr* self, qv_ipf_buffer_list* inputList, qv_ipf_buffer_list* outputList,
                           qv_ipf_buffer_list* deviceList)
{
    return guarded([&] {
        // finish returns no status, so throwing is its only way to report a failure.
        static_cast<Engine*>(self)->finish({Containers(inputList), Containers(outputList), Containers(deviceList)});
        return QV_OK;
    });
}

} // namespace qv::ipf
