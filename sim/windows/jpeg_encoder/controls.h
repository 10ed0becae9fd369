// How a test steers and watches the stand-in encoder library.
#pragma once

#include <atomic>
#include <cstdint>

namespace sim {

struct EncoderControls {
    std::uint16_t maxWidth = 8192;
    std::uint16_t maxHeight = 8192;
    int pollsUntilReady = 0; ///< how often GetOutput answers "not yet" after each Encode
    bool failInit = false;
    bool failEncode = false;

    std::atomic<int> initCalls{0};
    std::atomic<int> lastQuality{0};
    std::atomic<int> liveEncoders{0};
    std::atomic<int> liveItemSets{0};
};

} // namespace sim
