// Owning pointers for the pipe framework's C objects.
#pragma once

#include <qv/ipf.h>

#include <cstdlib>
#include <memory>
#include <span>

namespace qv::ipf {

struct Disposer {
    void operator()(qv_ipf_pipe* pipe) const { qv_ipf_pipe_destroy(pipe); }
    void operator()(qv_ipf_buffer_list* list) const { qv_ipf_buffer_list_destroy(list); }
    void operator()(qv_ipf_input_link_set* links) const { std::free(links); }
    void operator()(qv_ipf_engine_descr* engine) const
    {
        if (engine->deinit)
            engine->deinit(engine);
    }
};

using PipePtr = std::unique_ptr<qv_ipf_pipe, Disposer>;
using ListPtr = std::unique_ptr<qv_ipf_buffer_list, Disposer>;
using LinkSetPtr = std::unique_ptr<qv_ipf_input_link_set, Disposer>;
using EnginePtr = std::unique_ptr<qv_ipf_engine_descr, Disposer>;

/// Empty for a null list.
inline std::span<qv_ipf_buffer_container> containersOf(const qv_ipf_buffer_list* list)
{
    if (!list || !list->items || list->count < 1)
        return {};
    return {list->items, static_cast<std::size_t>(list->count)};
}

} // namespace qv::ipf
