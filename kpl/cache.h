// The size of the processor's largest cache, which decides when a large copy or fill should bypass it.
#pragma once

#include "kpl/status.h"

#include <cstdint>
#include <functional>

namespace qv {

/// Asks the processor once and keeps the answer. Writes 0xFFFFFFFF with kplStsNotSupportedCpu and 0 with
/// kplStsUnknownCacheSize.
KplResultCode kplQueryCacheSize(std::uint32_t* size);

namespace kpl {

struct CpuidRegisters {
    std::uint32_t eax = 0;
    std::uint32_t ebx = 0;
    std::uint32_t ecx = 0;
    std::uint32_t edx = 0;
};
using Cpuid = std::function<CpuidRegisters(std::uint32_t leaf, std::uint32_t subLeaf)>;

struct CacheAnswer {
    KplResultCode status;
    std::uint32_t size; ///< bytes
};

/// What kplQueryCacheSize says of a processor that answers like `cpuid`.
CacheAnswer queryCache(const Cpuid& cpuid);

/// The cache that the block copy and fills go by: the largest of 512 KiB or more that the processor's descriptor bytes
/// name, in bytes; 0 when there is none.
std::uint32_t blockCacheSize(const Cpuid& cpuid);

/// The same for this processor.
std::uint32_t blockCacheSize();

} // namespace kpl
} // namespace qv
