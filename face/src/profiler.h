// Times the library's main operations, for all sessions of the process together.
#pragma once

#include <chrono>

namespace qv::face {

/// The numbers under which the operations are listed.
enum class ProfileSlot { Detect = 451, DetectInImage = 452, EyeDetect = 455 };

/// A running measurement. One that is never ended is not counted.
class Measurement {
public:
    Measurement(ProfileSlot slot, const char* name) : slot_(slot), name_(name) {}

    /// Returns how many measurements the slot now holds.
    int end() const { return record(slot_, name_, std::chrono::steady_clock::now() - start_); }

    static int record(ProfileSlot slot, const char* name, std::chrono::duration<double, std::milli> elapsed);

private:
    ProfileSlot slot_;
    const char* name_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

void clearProfile();

/// Logs a line for each slot that holds measurements.
void prof_print();

/// Logs the wall-clock time in milliseconds.
void prof_print_timestamp(const char* label, int value,
                          std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

} // namespace qv::face
