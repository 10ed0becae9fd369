// The base of the library's own engines: an engine descriptor whose operations are virtual functions, with checked
// access to its containers. An engine reports failure by its status or by throwing qv::Error.
#pragma once

#include "ipf/owners.h"
#include "ipf/require.h"

#include <initializer_list>
#include <vector>

namespace qv::ipf {

/// An engine's view of one buffer list. Asking for what is not there throws QV_ERR_ARGUMENT.
class Containers {
public:
    explicit Containers(const qv_ipf_buffer_list* list) : containers_(containersOf(list)) {}

    qv_ipf_buffer_container& operator[](std::size_t index) const
    {
        require(index < containers_.size());
        return containers_[index];
    }

    /// Headers exist from the time an engine declares its needs; data, only when it works.
    template <typename Header>
    Header& header(std::size_t index) const
    {
        const qv_ipf_buffer_container& container = (*this)[index];
        require(container.header && container.header_size >= sizeof(Header));
        return *static_cast<Header*>(container.header);
    }

    template <typename Data>
    Data& data(std::size_t index) const
    {
        const qv_ipf_buffer_container& container = (*this)[index];
        require(container.cell && *container.cell && container.data_size >= sizeof(Data));
        return *static_cast<Data*>(*container.cell);
    }

    const qv_ipf_device_frame& device(std::size_t index) const { return header<qv_ipf_device_frame>(index); }
    std::uint32_t deviceAddress(std::size_t index) const { return device(index).device_address; }

    /// Copies into the start of a device buffer.
    void upload(std::size_t index, std::span<const std::byte> bytes) const;

private:
    std::span<qv_ipf_buffer_container> containers_;
};

struct Buffers {
    Containers inputs;
    Containers outputs;
    Containers devices;
};

/// The containers that the pipe provides for an engine.
struct Needs {
    std::vector<qv_ipf_container_descr> outputs;
    std::vector<qv_ipf_container_descr> devices;
};

/// Declares a container with the header that goes with its kind.
qv_ipf_container_descr declareContainer(qv_ipf_container_kind kind, std::size_t dataSize = 0);

class Engine : public qv_ipf_engine_descr {
public:
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    virtual ~Engine() = default;

protected:
    /// With one of QV_IPF_PROGRAM_* the engine runs on the ISP; without, on the host.
    explicit Engine(std::initializer_list<qv_ipf_container_kind> inputKinds, int program = 0);

private:
    /// Called only with inputs of the declared kinds.
    virtual Needs declare(const Containers& given) = 0;

    /// A host engine's work, or the filling of an ISP program's buffers. After a failure no program is started.
    virtual qv_status work(const Buffers& buffers) = 0;

    /// ISP engines: called after the program has run or been skipped.
    virtual void finish(const Buffers&) {}

    static qv_status onPrepare(qv_ipf_engine_descr* self, qv_ipf_buffer_list* given, qv_ipf_descr_list** outputList,
                               qv_ipf_descr_list** deviceList);
    static qv_status onWork(qv_ipf_engine_descr* self, qv_ipf_buffer_list* inputList, qv_ipf_buffer_list* outputList,
                            qv_ipf_buffer_list* deviceList);
    static qv_status onFinish(qv_ipf_engine_descr* self, qv_ipf_buffer_list* inputList, qv_ipf_buffer_list* outputList,
                              qv_ipf_buffer_list* deviceList);

    std::vector<qv_ipf_container_descr> declaredInputs_;
    Needs needs_;
};

} // namespace qv::ipf
