/*
 * Finds face-like windows in a grey image by adding up table costs of census codes.
 * WindowScanner::load() computes the codes of the whole image and the feature offsets for its
 * width, so it has to run before scanRow(). scanRow() puts one row of windows through the stages,
 * each of which shortens the list in hits_ that the next one reads.
 */
#include "face/src/cascade.h"

#include "face/model/tables.h"

namespace qv::face {
namespace {

void censusRow(const std::uint8_t* above, const std::uint8_t* middle, const std::uint8_t* below, int count,
               std::uint16_t* __restrict codes)
{
    for (int x = 0; x < count; ++x) {
        const std::int16_t block[9] = {above[x],      above[x + 1], above[x + 2], middle[x],   middle[x + 1],
                                       middle[x + 2], below[x],     below[x + 1], below[x + 2]};
        std::uint16_t sum = 0;
        for (const std::int16_t pixel : block)
            sum = static_cast<std::uint16_t>(sum + pixel);
        // For whole numbers, 9 x pixel > sum exactly when pixel > sum / 9 rounded down.
        const auto mean = static_cast<std::int16_t>(sum / 9);
        // Eight pixels of 10 around a centre of 100 sum to 180. The mean is 20, only the centre
        // exceeds it, and the code is 1 << 4 = 16. A flat block gives 0.
        std::uint16_t code = 0;
        for (int bit = 0; bit < 9; ++bit)
            code = static_cast<std::uint16_t>(code | (block[bit] > mean ? 1 << bit : 0));
        codes[x] = code;
    }
}

template <typename T>
void growTo(std::vector<T>& buffer, int count)
{
    if (buffer.size() < static_cast<std::size_t>(count))
        buffer.resize(count);
}

} // namespace

const Cascade& builtInCascade()
{
    return *reinterpret_cast<const Cascade*>(cascadeTable().data());
}

void censusTransform(const BrvBitmap& grey, std::uint16_t* codes)
{
    for (int y = 1; y < grey.height() - 1; ++y)
        censusRow(grey.row(y - 1), grey.row(y), grey.row(y + 1), grey.width() - 2, codes + y * grey.width() + 1);
}

void WindowScanner::load(const BrvBitmap& grey)
{
    // Buffers only grow, so border codes may be left over from another image. No feature reads
    // them, as its row and column in the window are 1 to 21.
    growTo(codes_, grey.width() * grey.height());
    growTo(hits_, grey.width());
    size_ = grey.size();
    censusTransform(grey, codes_.data());
    for (int feature = 0; feature < kFeatureCount; ++feature)
        offsets_[feature] = cascade_.rows[feature] * size_.width + cascade_.columns[feature];
}

std::span<const WindowScanner::Hit> WindowScanner::scanRow(int y, std::span<const int> thresholds)
{
    // Stage by stage over the whole row, so that no branch depends on a single window.
    const std::uint16_t* row = codesAt(0, y);
    int survivors = runFirstStage(row, thresholds[0]);
    for (int stage = 1; stage < std::ssize(thresholds); ++stage)
        survivors = runLaterStage(row, stage, thresholds[stage], survivors);
    return {hits_.data(), static_cast<std::size_t>(survivors)};
}

int WindowScanner::runFirstStage(const std::uint16_t* row, int threshold)
{
    constexpr int kFeatures = kStageStarts[1];
    const std::uint16_t* codes[kFeatures];
    for (int feature = 0; feature < kFeatures; ++feature)
        codes[feature] = row + offsets_[feature];

    const std::uint8_t* costs = cascade_.costs[0].data();
    Hit* hits = hits_.data();
    const int windows = size_.width - kWindowSide;
    int survivors = 0;
    for (int x = 0; x < windows; ++x) {
        int cost = 0;
        for (int feature = 0; feature < kFeatures; ++feature)
            cost += costs[feature * kCensusCodes + codes[feature][x]];
        // Written for every window, but kept only if the count then advances, which avoids a
        // branch. The count never exceeds x, so the write stays inside the buffer.
        hits[survivors] = {x, cost};
        survivors += cost <= threshold;
    }
    return survivors;
}

int WindowScanner::runLaterStage(const std::uint16_t* row, int stage, int threshold, int survivors)
{
    int kept = 0;
    for (int i = 0; i < survivors; ++i) {
        const int x = hits_[i].x;
        int cost = 0;
        for (int feature = kStageStarts[stage]; feature < kStageStarts[stage + 1]; ++feature)
            cost += cascade_.costs[feature][row[x + offsets_[feature]]];
        // kept never passes i, so the list can be compacted in place. This stage's cost replaces
        // the one before; costs do not add up across stages.
        hits_[kept] = {x, cost};
        kept += cost <= threshold;
    }
    return kept;
}

} // namespace qv::face
