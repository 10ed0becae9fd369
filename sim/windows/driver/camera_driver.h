// The simulated camera driver. It routes each call to one of its parts, logs it, and misbehaves on request.
//
// Its functions may be called from any thread. Its parts are plain data: where another thread can be calling the
// driver, hold lock() while using them.
#pragma once

#include "sim/support/random.h"
#include "sim/windows/driver/hdr_channel.h"
#include "sim/windows/driver/identity.h"
#include "sim/windows/driver/imaging.h"
#include "sim/windows/driver/queues.h"

namespace sim {

class CameraDriver : public Unknown<IKsControl> {
public:
    CameraDriver(Identity camera, Scene scene) : identity(std::move(camera)), imaging(std::move(scene)) {}

    Identity identity;
    Queues queues;
    Imaging imaging;
    HdrChannel hdr;

    [[nodiscard]] std::unique_lock<std::recursive_mutex> lock() const { return std::unique_lock(mutex_); }
    /// Waits until a call has made the condition true. It is asked under the lock.
    void await(const std::function<bool()>& condition) const;

    // ---- The log

    /// Every call that has returned, in order.
    std::vector<Call> calls() const;
    std::vector<Call> calls(Op op) const;
    std::vector<Record> returned() const;
    /// The number of completion records with that bit.
    int completions(Done done) const;
    void clearLog();
    /// The rules of the protocol that the plug-in has broken. clearLog() leaves them.
    std::vector<std::string> violations() const;

    // ---- Faults

    void inject(Fault fault);
    /// Makes the next such call wait, outside the driver's lock.
    std::shared_ptr<Gate> blockAt(Op op);
    /// Withdraws the faults that are still to come, and says whether there were any.
    bool heal();

    STDMETHODIMP KsProperty(PKSPROPERTY head, ULONG headSize, void* data, ULONG size, ULONG* returned) override;
    STDMETHODIMP KsMethod(PKSMETHOD head, ULONG headSize, void* data, ULONG size, ULONG* returned) override;
    STDMETHODIMP KsEvent(PKSEVENT head, ULONG headSize, void* data, ULONG size, ULONG* returned) override;

    struct Route;

private:
    HRESULT receive(const Route& route, Exchange call, ULONG* returned);
    std::optional<Fault> takeFault(Op op);
    HRESULT serve(const Route& route, Exchange& call);
    HRESULT serveWithFault(const Route& route, Exchange& call, const Fault& fault);

    mutable std::recursive_mutex mutex_;
    mutable std::condition_variable_any called_;
    std::vector<Call> calls_;
    std::vector<std::string> violations_;
    std::vector<Fault> faults_;
    Random noise_{7};
};

} // namespace sim
