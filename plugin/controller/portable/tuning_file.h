// Splits a tuning file into its three parts: the libraries' tuning, and two sets of values for the driver.
// The file is a CPFF container of the three, or one of them alone.
#pragma once

#include "common/byte_reader.h"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace qv::plugin {

struct TuningParts {
    Bytes aiq; ///< within the file, and never empty
    std::optional<std::array<std::int32_t, 2>> halValues;
    std::vector<std::uint32_t> driverPairs; ///< two words a pair, which only the driver understands
};

enum class ContainerCheck { Needed, PassedBefore };

/// Nothing for a damaged file or one without an AIQ part. A damaged HAL or DRV part counts as absent.
std::optional<TuningParts> splitTuningFile(Bytes file, ContainerCheck check);

/// Whether a name from the driver or a caller can stand in a file's name without leading out of its folder.
bool isSafeInFileName(std::string_view name);

} // namespace qv::plugin
