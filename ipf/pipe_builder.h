// Wires a pipe engine by engine. Every failure throws and frees what was built.
#pragma once

#include "ipf/owners.h"

#include <initializer_list>

namespace qv::ipf {

/// One output of a node in the pipe.
struct Port {
    qv_ipf_engine_descr* node;
    int index;
};

/// A node in the pipe; `node[k]` is its output k.
struct Node {
    qv_ipf_engine_descr* descriptor;

    Port operator[](int index) const { return {descriptor, index}; }
};

class PipeBuilder {
public:
    PipeBuilder(const char* name, int capacity, ListPtr inputs, const qv_ipf_acc_ops* acc = nullptr,
                const qv_ipf_devmem_ops* devmem = nullptr);

    /// Its outputs are the pipe's inputs.
    Node input() const { return input_; }

    Node add(EnginePtr engine, std::initializer_list<Port> sources);

    /// Adds the output node.
    PipePtr finish(std::initializer_list<Port> results);

private:
    PipePtr pipe_;
    Node input_{};
};

} // namespace qv::ipf
