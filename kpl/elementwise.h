// The loop behind the float primitives. Vectors may start at any address, so elements move through memcpy, which the
// compiler turns into plain and vector loads.
#pragma once

#include <cstddef>
#include <cstring>

namespace qv::kpl {

inline float loadFloat(const void* vector, std::size_t index)
{
    float value;
    std::memcpy(&value, static_cast<const std::byte*>(vector) + index * sizeof value, sizeof value);
    return value;
}

/// destination[i] = operation(sources[i]...). The destination may be one of the sources.
template <typename Operation, typename... Sources>
void mapFloats(void* destination, std::size_t length, Operation operation, const Sources*... sources)
{
    for (std::size_t i = 0; i < length; ++i) {
        const float value = operation(loadFloat(sources, i)...);
        std::memcpy(static_cast<std::byte*>(destination) + i * sizeof value, &value, sizeof value);
    }
}

inline constexpr auto squared = [](float value) { return value * value; };

} // namespace qv::kpl
