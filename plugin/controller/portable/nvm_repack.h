// One camera module has a 432-byte memory that can be written only once: the factory's image of 320 bytes, then slots
// for later calibrations in a layout of their own.
#pragma once

#include "common/byte_reader.h"

#include <optional>
#include <vector>

namespace qv::plugin {

/// The latest calibration as a standard NVM image. Nothing for memory of another size, or with every slot written.
std::optional<std::vector<std::uint8_t>> RepackNvm(Bytes memory);

} // namespace qv::plugin
