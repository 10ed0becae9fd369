/*
 * Plays the device's part in a capture: it hands out memory, tracks channels and runs a program
 * when its channel is started. A channel has to be opened, given a program, bound to a parameter
 * block and then started, and each step checks that the one before it took place. Each entry point
 * first counts itself through admitCall, which can make it fail on purpose. Broken rules are
 * thrown as DeviceViolation and turned by obeysRules into a recorded message and a false result.
 */
#include "sim/hdr/accelerator.h"

#include <cstring>

namespace sim {
namespace {

void refuseIf(bool condition, const char* what)
{
    if (condition)
        throw DeviceViolation(what);
}

} // namespace

// Catches DeviceViolation alone; other exceptions pass through. What the body changed before it
// threw stays changed.
template <typename Body>
bool Accelerator::obeysRules(Body body)
{
    try {
        body();
        return true;
    } catch (const DeviceViolation& violation) {
        violations_.emplace_back(violation.what());
        return false;
    }
}

Accelerator::Channel& Accelerator::channelNumbered(std::uint32_t number)
{
    // Must come before the lookup, because operator[] would quietly create the missing channel.
    refuseIf(!channels_.contains(number), "used a channel that is not open");
    return channels_[number];
}

std::optional<DeviceBuffer> Accelerator::allocate(std::uint32_t size)
{
    std::optional<DeviceBuffer> buffer;
    if (admitCall())
        obeysRules([&] { buffer = memory_.allocate(size); });
    return buffer;
}

bool Accelerator::release(std::uint32_t address)
{
    const bool admitted = admitCall();
    // The release stands before `&& admitted`, so that it runs even when the call is meant to
    // fail.
    return obeysRules([&] { memory_.release(address); }) && admitted;
}

std::optional<std::uint32_t> Accelerator::openChannel()
{
    if (!admitCall())
        return std::nullopt;
    channels_[++lastChannel_] = {};
    return lastChannel_;
}

bool Accelerator::loadProgram(std::uint32_t channel, std::span<const std::uint8_t> firmware)
{
    return admitCall() && obeysRules([&] {
               Channel& target = channelNumbered(channel);
               refuseIf(target.program.has_value(), "loaded a second program");
               target.program = programNamedIn(firmware);
               // An unknown image leaves the program empty, so another load on this channel is
               // still accepted.
               refuseIf(!target.program, "loaded an unknown program");
           });
}

bool Accelerator::bind(std::uint32_t channel, std::uint32_t address, std::uint32_t direction, std::uint32_t size)
{
    return admitCall() && obeysRules([&] {
               Channel& target = channelNumbered(channel);
               refuseIf(!target.program || target.started, "bound a buffer before the load or after the start");
               refuseIf(direction != 1 && direction != 2, "bound a buffer with no direction");
               std::optional<Binding>& binding = direction == 1 ? target.parameters : target.tables;
               refuseIf(binding.has_value(), "bound two buffers in one direction");
               // Called for its check: the range must lie in one live buffer, or it throws before
               // the binding is stored.
               memory_.at(address, size);
               binding = {address, size};
           });
}

bool Accelerator::start(std::uint32_t channel, std::uint32_t value)
{
    return admitCall() && obeysRules([&] {
               Channel& target = channelNumbered(channel);
               // Parameters can be bound only after a load, so this also ensures that `program`
               // has a value for the code below.
               refuseIf(!target.parameters || target.started || value != 1, "started a program out of order");
               refuseIf(target.parameters->size < 12, "bound a parameter block without a header");
               // Set before the remaining checks, so a start that fails further down cannot be
               // repeated on this channel.
               target.started = true;

               // Whole words only: a block of 14 bytes gives three.
               Run run = {*target.program, std::vector<std::uint32_t>(target.parameters->size / 4)};
               const auto block = memory_.at(target.parameters->address, run.parameters.size() * 4);
               std::memcpy(run.parameters.data(), block.data(), block.size());
               refuseIf(run.word(8) != target.parameters->address, "the parameter block does not name itself");
               if (target.tables) {
                   const auto tables = memory_.at(target.tables->address, target.tables->size);
                   run.tables.assign(tables.begin(), tables.end());
               }
               // Recorded before it runs, so a disabled program and one that breaks a rule midway
               // both appear in runs(). The blocks are copies, which later writes to device memory
               // do not alter.
               runs_.push_back(run);
               if (run.program != disabled_)
                   runProgram(run.program, memory_, run.parameters, run.tables);
           });
}

bool Accelerator::closeChannel(std::uint32_t channel)
{
    const bool admitted = admitCall();
    // A host whose query failed closes channel 0. That is tidy rather than wrong.
    if (channel == 0)
        return false;
    return obeysRules([&] { refuseIf(channels_.erase(channel) == 0, "closed a channel that is not open"); }) &&
           admitted;
}

std::vector<int> Accelerator::startedPrograms() const
{
    std::vector<int> programs;
    for (const Run& run : runs_)
        programs.push_back(static_cast<int>(run.program));
    return programs;
}

} // namespace sim
