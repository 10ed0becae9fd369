#include "sim/windows/driver/call.h"

#include <algorithm>

namespace sim {

HRESULT Exchange::answer(ByteSpan bytes)
{
    returned = bytes.size();
    if (bytes.size() > data.size())
        return kMoreData;
    std::ranges::copy(bytes, data.begin());
    return S_OK;
}

void require(bool condition, const char* rule)
{
    if (!condition)
        throw std::runtime_error(rule);
}

void Gate::pass()
{
    std::unique_lock lock(mutex_);
    reached_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_; });
}

void Gate::awaitCaller()
{
    std::unique_lock lock(mutex_);
    require(changed_.wait_for(lock, kPatience, [&] { return reached_; }), "no call came to the gate");
}

void Gate::open()
{
    const std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
}

} // namespace sim
