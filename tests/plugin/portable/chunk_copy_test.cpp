// The copy behind a raw-frame dump: whole, or not at all.
#include "plugin/controller/portable/chunk_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <vector>

namespace qv::plugin {
namespace {

// One run of the copy, with the faults its source and destination are to show.
struct Case {
    const char* what;
    std::size_t sourceSize;
    int failingRead;               ///< counting from 1; 0 for none
    int failingWrite;              ///< likewise
    std::size_t claimedBeyond = 0; ///< a read that claims more than the buffer holds
    bool copied;
};

TEST(ChunkCopy, CountsOnlyACompleteCopy)
{
    // Small enough to trace: ten bytes go as 4 + 4 + 2, while eight end on a chunk's edge, where a
    // further read gives 0.
    constexpr std::size_t kChunk = 4;
    const Case cases[] = {
        {"an empty source", 0, 0, 0, 0, false},
        {"less than a chunk", 3, 0, 0, 0, true},
        {"whole chunks and a rest", 10, 0, 0, 0, true},
        {"whole chunks only", 8, 0, 0, 0, true},
        {"a read that fails after the first chunk", 10, 2, 0, 0, false},
        {"a read that fails at once", 10, 1, 0, 0, false},
        {"a write that fails on the second chunk", 10, 0, 2, 0, false},
        {"a read that claims more than the buffer", 10, 0, 0, kChunk + 1, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        std::vector<std::uint8_t> source(test.sourceSize);
        // The bytes count up from 1, so a chunk lost, repeated or out of order shows in the
        // comparison.
        std::iota(source.begin(), source.end(), std::uint8_t{1});
        std::vector<std::uint8_t> destination;
        std::size_t position = 0;
        int reads = 0;
        int writes = 0;

        // Nothing at all means a failed read, a count of 0 the end of the source.
        const auto read = [&](std::span<std::uint8_t> buffer) -> std::optional<std::size_t> {
            if (++reads == test.failingRead)
                return std::nullopt;
            // Claims 5 bytes for a buffer of 4; believing it would make the copy read past the
            // buffer.
            if (test.claimedBeyond != 0)
                return test.claimedBeyond;
            const std::size_t count = std::min(buffer.size(), source.size() - position);
            std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(position), count, buffer.begin());
            position += count;
            return count;
        };
        const auto write = [&](std::span<const std::uint8_t> bytes) {
            if (++writes == test.failingWrite)
                return false;
            destination.insert(destination.end(), bytes.begin(), bytes.end());
            return true;
        };

        std::array<std::uint8_t, kChunk> buffer{};
        EXPECT_EQ(copyInChunks(buffer, read, write), test.copied);
        // After a failure the destination may already hold the first chunk, so its content is
        // compared for complete copies alone. An empty source counts as not copied.
        if (test.copied) {
            EXPECT_EQ(destination, source);
        }
    }
}

} // namespace
} // namespace qv::plugin
