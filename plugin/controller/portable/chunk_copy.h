// Copying a file of any size through one buffer.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace qv::plugin {

/// Copies chunk after chunk until `read` gives none. `read` fills the start of the buffer and tells how much of it,
/// or nothing when it fails; `write` tells whether it took all that it was given. True only when something was
/// copied and nothing failed: a copy that breaks off is no copy.
template <typename Read, typename Write>
bool copyInChunks(std::span<std::uint8_t> buffer, Read read, Write write)
{
    for (bool copiedSome = false;; copiedSome = true) {
        const std::optional<std::size_t> count = read(buffer);
        if (!count || *count > buffer.size())
            return false;
        if (*count == 0)
            return copiedSome;
        if (!write(buffer.first(*count)))
            return false;
    }
}

} // namespace qv::plugin
