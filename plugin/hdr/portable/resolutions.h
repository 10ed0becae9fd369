#pragma once

#include "plugin/driver/portable/payloads.h"

#include <string_view>
#include <vector>

namespace qv::plugin {

/// The first ten sizes of a list such as "1920x1080,1280x720". A size with a side of 0 is left out.
std::vector<ADVCI_SIZE> parseResolutions(std::string_view list);

} // namespace qv::plugin
