/*
 * Builds a 32 by 24 map of weights from 0 to 15 out of patterns written as text. Each update first
 * picks a whole pattern, then either cuts it to a window, leaves a touch pattern as it is, or
 * averages it with the patterns of earlier updates. The averaging keeps the patterns as they were
 * picked, not the averaged maps, so a change is complete after four blended updates. The current
 * weights lie in one array, which update() rewrites and map() exposes.
 */
#include "aiq/ae/metering_pattern.h"

#include "common/coordinates.h"

#include <algorithm>
#include <string_view>

namespace qv::aiq::ae {

namespace {

constexpr int kWidth = MeteringPattern::kWidth;
constexpr int kHeight = MeteringPattern::kHeight;
using Weights = MeteringPattern::Weights;

// The patterns have one hexadecimal digit for each cell.
// clang-format off
constexpr std::string_view kCentrePattern[] = {
    "00000144444444444444444444100000",
    "00010444556666666666665544411000",
    "00144456889999999999998865444100",
    "01444689bccccccccccccccb98644410",
    "014468bcdeeeeeeeeeeeeeedcb864410",
    "14458bdeffffffffffffffffedb85441",
    "4447aceffffffffffffffffffeca7444",
    "4468ceffffffffffffffffffffec8644",
    "446adeffffffffffffffffffffeda644",
    "447bdffffffffffffffffffffffdb744",
    "458beffffffffffffffffffffffeb854",
    "458beffffffffffffffffffffffeb854",
    "458beffffffffffffffffffffffeb854",
    "458beffffffffffffffffffffffeb854",
    "447bdffffffffffffffffffffffdb744",
    "446adeffffffffffffffffffffeda644",
    "4468ceffffffffffffffffffffec8644",
    "4447aceffffffffffffffffffeca7444",
    "14458bdeffffffffffffffffedb85441",
    "014468bcdeeeeeeeeeeeeeedcb864410",
    "01444689bccccccccccccccb98644410",
    "00144456889999999999998865444100",
    "00011444556666666666665544411000",
    "00000144444444444444444444100000",
};

constexpr std::string_view kSpotPattern[] = {
    "00000000000000000000000000000000",
    "00000000000022222222000000000000",
    "00000000002225555552220000000000",
    "00000000022556666665522000000000",
    "00000000225677888877652200000000",
    "00000002256789aaaa98765220000000",
    "000000225689abbccbba986522000000",
    "00000025679abdeeeedba97652000000",
    "0000022578abdeffffedba8752200000",
    "0000025679bdeffffffedb9765200000",
    "000002568abeffffffffeba865200000",
    "000002568aceffffffffeca865200000",
    "000002568aceffffffffeca865200000",
    "000002568abeffffffffeba865200000",
    "0000025679bdeffffffedb9765200000",
    "0000022578abdeffffedba8752200000",
    "00000025679abdeeeedba97652000000",
    "000000225689abbccbba986522000000",
    "00000002256789aaaa98765220000000",
    "00000000225677888877652200000000",
    "00000000022556666665522000000000",
    "00000000002225555552220000000000",
    "00000000000022222222000000000000",
    "00000000000000000000000000000000",
};

// The same digits as rows 4 to 19 and columns 8 to 23 of the spot pattern; a change to one needs
// the same change in the other to keep them alike.
constexpr std::string_view kTouchPattern[] = {
    "2256778888776522",
    "256789aaaa987652",
    "5689abbccbba9865",
    "679abdeeeedba976",
    "78abdeffffedba87",
    "79bdeffffffedb97",
    "8abeffffffffeba8",
    "8aceffffffffeca8",
    "8aceffffffffeca8",
    "8abeffffffffeba8",
    "79bdeffffffedb97",
    "78abdeffffedba87",
    "679abdeeeedba976",
    "5689abbccbba9865",
    "256789aaaa987652",
    "2256778888776522",
};
// clang-format on

/// A map that is 0 but for `pattern`, which is centred on a cell and cut off at the edges.
template <int Rows>
constexpr Weights drawn(const std::string_view (&pattern)[Rows], qv_aiq_point centre = {kWidth / 2, kHeight / 2})
{
    const int columns = static_cast<int>(pattern[0].size());
    // An even-sized pattern reaches one cell further to the left and top than to the right and
    // bottom. The 16 columns around cell 2 start at -6, so the map's column 0 shows pattern column
    // 6 and the last one drawn is column 9.
    const int left = centre.x - columns / 2;
    const int top = centre.y - Rows / 2;
    Weights weights{};
    for (int y = std::max(top, 0); y < std::min(top + Rows, kHeight); ++y) {
        for (int x = std::max(left, 0); x < std::min(left + columns, kWidth); ++x) {
            const char digit = pattern[y - top][x - left];
            // Only lower-case digits decode correctly: 'a' gives 10 and 'f' gives 15.
            weights[y * kWidth + x] = static_cast<std::uint8_t>(digit <= '9' ? digit - '0' : digit - 'a' + 10);
        }
    }
    return weights;
}

// Drawn at compile time, so choosing one of these merely copies it. The touch pattern depends on
// the point and is drawn in each update that has one.
constexpr Weights kCentreWeights = drawn(kCentrePattern);
constexpr Weights kSpotWeights = drawn(kSpotPattern);

qv_aiq_point cellAt(qv_aiq_point position)
{
    const Coordinate cell = convertPoint(kAiqCoordFrame, pixelCoordFrame(kWidth, kHeight), {position.x, position.y});
    return {cell.x, cell.y};
}

/// Every cell of the window counts, and no other.
void restrictTo(const qv_aiq_rect& window, Weights& weights)
{
    const qv_aiq_point first = cellAt({window.left, window.top});
    const qv_aiq_point last = cellAt({window.right, window.bottom});
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const bool inside = x >= first.x && x <= last.x && y >= first.y && y <= last.y;
            std::uint8_t& weight = weights[y * kWidth + x];
            // Inside the window a weight of 0 is raised to 1. Otherwise a window in a corner,
            // where the spot pattern is 0, would leave the whole map at 0.
            weight = inside ? std::max<std::uint8_t>(weight, 1) : 0;
        }
    }
}

} // namespace

MeteringPattern::MeteringPattern() : weights_(kCentreWeights) {}

qv_aiq_weight_map MeteringPattern::map()
{
    // Points into the member array, so a map handed out earlier shows the weights of later updates
    // too.
    return {kWidth, kHeight, weights_.data()};
}

void MeteringPattern::update(const qv_aiq_ae_settings& settings)
{
    // The order sets the priority: a touch point overrides the metering mode, and spot metering
    // overrides the even weights of a special target mode.
    if (settings.point)
        weights_ = drawn(kTouchPattern, cellAt(*settings.point));
    else if (settings.metering_mode == QV_AIQ_METERING_SPOT)
        weights_ = kSpotWeights;
    else if (settings.target_mode != QV_AIQ_TARGET_NORMAL)
        weights_.fill(1);
    else
        weights_ = kCentreWeights;

    // A window also cuts a touch pattern. Updates with a window or a point leave the history
    // alone, so the first one without either is averaged with patterns from before them.
    if (settings.window)
        restrictTo(*settings.window, weights_);
    else if (!settings.point)
        blendWithHistory();
}

void MeteringPattern::blendWithHistory()
{
    // The first blended update fills all four slots with its own pattern and so takes effect at
    // once, with no fade from the constructor's weights.
    if (!hasHistory_)
        history_.fill(weights_);
    hasHistory_ = true;
    // The pattern must be stored before the loop below overwrites `weights_` with the mean.
    history_[oldest_] = weights_;
    oldest_ = (oldest_ + 1) % kHistoryLength;

    for (std::size_t cell = 0; cell < weights_.size(); ++cell) {
        // Starting at half the divisor rounds to nearest. A cell that goes from 15 to 0 passes
        // through 11, 8 and 4.
        unsigned sum = kHistoryLength / 2;
        for (const Weights& past : history_)
            sum += past[cell];
        weights_[cell] = static_cast<std::uint8_t>(sum / kHistoryLength);
    }
}

} // namespace qv::aiq::ae
