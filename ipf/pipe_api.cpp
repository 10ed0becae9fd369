#include "ipf/pipe.h"
#include "ipf/require.h"

#include <algorithm>
#include <new>

namespace {

/// Far more inputs than an engine has, and few enough that a link set's size cannot overflow.
constexpr std::int32_t kMostLinks = 0x10000;

template <typename Body>
qv_status withPipe(const qv_ipf_pipe* pipe, Body body)
{
    return qv::guarded([&] {
        qv::ipf::require(pipe);
        body();
        return QV_OK;
    });
}

} // namespace

qv_ipf_engine_descr* qv_ipf_node_descr_create(void)
{
    return new (std::nothrow) qv_ipf_engine_descr{.deinit = [](qv_ipf_engine_descr* node) { delete node; }};
}

qv_status qv_ipf_pipe_create(const char* name, int32_t capacity, qv_ipf_pipe** pipe, const qv_ipf_acc_ops* acc,
                             const void*, const qv_ipf_devmem_ops* devmem)
{
    if (!pipe)
        return QV_ERR_ARGUMENT;
    *pipe = nullptr;
    return qv::guarded([&] {
        *pipe = new qv_ipf_pipe(name, capacity, acc, devmem);
        return QV_OK;
    });
}

qv_status qv_ipf_pipe_set_input(qv_ipf_pipe* pipe, qv_ipf_engine_descr* node, qv_ipf_buffer_list* inputs)
{
    return withPipe(pipe, [&] { pipe->setInput(node, inputs); });
}

qv_status qv_ipf_pipe_engine_input_container_create(qv_ipf_input_link_set** links, qv_ipf_engine_descr* source,
                                                    int32_t output_index, int32_t, int32_t position, int32_t,
                                                    int32_t count)
{
    if (!links)
        return QV_ERR_ARGUMENT;
    *links = nullptr;
    if (count < 1 || count > kMostLinks)
        return QV_ERR_ARGUMENT;
    const std::size_t size = sizeof(qv_ipf_input_link_set) + count * sizeof(qv_ipf_input_link);
    qv::ipf::LinkSetPtr set(static_cast<qv_ipf_input_link_set*>(std::calloc(size, 1)));
    if (!set)
        return QV_ERR_NO_MEMORY;
    *set = {reinterpret_cast<qv_ipf_input_link*>(set.get() + 1), count};
    const qv_status status = qv_ipf_pipe_engine_input_container_add(set.get(), source, output_index, -1, position);
    if (status == QV_OK)
        *links = set.release();
    return status;
}

qv_status qv_ipf_pipe_engine_input_container_add(qv_ipf_input_link_set* links, qv_ipf_engine_descr* source,
                                                 int32_t output_index, int32_t, int32_t position)
{
    position = std::max(position, 0);
    if (!links || position >= links->count || output_index < 0 || output_index >= QV_IPF_MAX_OUTPUTS)
        return QV_ERR_ARGUMENT;
    links->links[position] = {source, output_index, 1};
    return QV_OK;
}

qv_status qv_ipf_pipe_add_engine(qv_ipf_pipe* pipe, qv_ipf_engine_descr* engine, qv_ipf_input_link_set* links)
{
    return withPipe(pipe, [&] { pipe->addEngine(engine, links); });
}

qv_status qv_ipf_pipe_init_engines(qv_ipf_pipe* pipe)
{
    return withPipe(pipe, [&] { pipe->initEngines(); });
}

qv_status qv_ipf_pipe_execute_engines(qv_ipf_pipe* pipe, qv_ipf_buffer_list** results)
{
    if (!results)
        return QV_ERR_ARGUMENT;
    *results = nullptr;
    return withPipe(pipe, [&] { *results = pipe->execute(); });
}

qv_status qv_ipf_pipe_destroy(qv_ipf_pipe* pipe)
{
    delete pipe;
    return QV_OK;
}
