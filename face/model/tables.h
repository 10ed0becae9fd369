// The trained tables, as the build embeds them. README.md gives their layout.
#pragma once

#include "common/byte_reader.h"

namespace qv::face {

Bytes cascadeTable();
Bytes pointsTable();

} // namespace qv::face
