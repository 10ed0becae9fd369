/*
 * Builds a pipe from its input node, through engines linked to the ports that feed them, to the
 * output node. A node has to be added before others can draw on it, since a Port carries its
 * descriptor. Each object stays with its owner until the pipe has accepted it, so a throw on the
 * way still frees it.
 */
#include "ipf/pipe_builder.h"

#include "ipf/pipe.h"
#include "ipf/require.h"

#include <tuple>

namespace qv::ipf {
namespace {

constexpr int kUnused = -1;

LinkSetPtr linksTo(std::initializer_list<Port> sources)
{
    qv_ipf_input_link_set* created = nullptr;
    const auto count = static_cast<int>(sources.size());
    requireOk(qv_ipf_pipe_engine_input_container_create(&created, nullptr, 0, kUnused, 0, kUnused, count));
    // Owned before the first add, so that a source that is refused does not leak the set.
    LinkSetPtr links(created);
    int position = 0;
    for (const Port source : sources)
        requireOk(qv_ipf_pipe_engine_input_container_add(created, source.node, source.index, kUnused, position++));
    return links;
}

} // namespace

PipeBuilder::PipeBuilder(const char* name, int capacity, ListPtr inputs, const qv_ipf_acc_ops* acc,
                         const qv_ipf_devmem_ops* devmem)
    : pipe_(new qv_ipf_pipe(name, capacity, acc, devmem))
{
    EnginePtr node(qv_ipf_node_descr_create());
    require(node && inputs, QV_ERR_NO_MEMORY);
    pipe_->setInput(node.get(), inputs.get());
    // Released only once setInput has returned; before that, a throw must leave the list with its
    // owner.
    std::ignore = inputs.release();
    input_ = {node.release()};
}

Node PipeBuilder::add(EnginePtr engine, std::initializer_list<Port> sources)
{
    require(engine != nullptr, QV_ERR_NO_MEMORY);
    LinkSetPtr links = linksTo(sources);
    pipe_->addEngine(engine.get(), links.get());
    std::ignore = links.release();
    return {engine.release()};
}

PipePtr PipeBuilder::finish(std::initializer_list<Port> results)
{
    // A descriptor that could not be created is null, and add() throws on it.
    add(EnginePtr(qv_ipf_node_descr_create()), results);
    return std::move(pipe_);
}

} // namespace qv::ipf
