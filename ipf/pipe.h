// The pipe: a chain of engines between an input node and an output node.
//
// The pipe owns the wiring, the order of execution and the memory of every intermediate result. A result lives from
// just before its producer runs until its last consumer has run, and consumers share it rather than copy it.
// Failures are thrown as qv::Error; whatever is left over then is freed with the pipe.
#pragma once

#include "ipf/owners.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

struct qv_ipf_pipe {
public:
    qv_ipf_pipe(const char* name, int capacity, const qv_ipf_acc_ops* acc, const qv_ipf_devmem_ops* devmem);
    ~qv_ipf_pipe();

    /// These two own their arguments unless they throw.
    void setInput(qv_ipf_engine_descr* node, qv_ipf_buffer_list* inputs);
    void addEngine(qv_ipf_engine_descr* engine, qv_ipf_input_link_set* links);

    void initEngines();

    /// Returns the output node's inputs. Throws the status of the first engine that fails.
    qv_ipf_buffer_list* execute();

private:
    /// An output of an earlier slot.
    struct Source {
        std::size_t slot;
        std::size_t output;
    };

    struct Slot {
        qv::ipf::EnginePtr engine;
        qv::ipf::LinkSetPtr links;
        std::vector<Source> sources;                                ///< one for each input
        std::array<std::size_t, QV_IPF_MAX_OUTPUTS> lastConsumer{}; ///< the slot of each output's; 0 for none
        qv::ipf::ListPtr inputs;
        qv::ipf::ListPtr outputs;
        qv::ipf::ListPtr devices; ///< ISP engines only
    };

    enum class Phase { Building, Initialised, Spent };

    std::size_t find(const qv_ipf_engine_descr* engine) const;
    qv_ipf_buffer_container& output(Source source) const;
    const qv_ipf_devmem_ops* devmem() const { return devmem_ ? &*devmem_ : nullptr; }

    void connectInputs(std::size_t index);
    void bindInputs(const Slot& slot) const;
    void allocateData(const qv::ipf::ListPtr& list) const;
    qv_status runOnHost(std::size_t index);
    qv_status runOnIsp(std::size_t index);
    void releaseSpentInputs(std::size_t index);
    void release(qv_ipf_buffer_container& container) const;
    void releaseAll(const qv::ipf::ListPtr& list) const;

    std::string name_;
    std::size_t slotCount_; ///< the engines and the two nodes
    std::vector<Slot> slots_;
    Phase phase_ = Phase::Building;
    // Each pipe keeps its own copy: tables shared by the process would be cleared under a running capture by the next
    // pipe that is made.
    std::optional<qv_ipf_acc_ops> acc_;
    std::optional<qv_ipf_devmem_ops> devmem_;
};
