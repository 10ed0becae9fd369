#include "face/src/face_template.h"

#include "face/src/resample.h"

#include <cstdlib>
#include <limits>
#include <ratio>
#include <span>

namespace qv::face {
namespace {

constexpr int kSide = FaceTemplate::kSide;
constexpr int kNoMatch = std::numeric_limits<int>::max();

constexpr int kDiscRowLengths[kSide] = {6, 10, 12, 14, 14, 16, 16, 16, 16, 16, 16, 14, 14, 12, 10, 6};
constexpr int kDiscPixels = 208;

/// The cost that a match must stay below: a mean squared difference of about 0.6 of the template's variance.
using CostPerVariance = std::ratio<160000, 1296>;

// On a tie the earlier move wins.
constexpr Point kLargeDiamond[] = {{0, -2}, {-1, -1}, {1, -1}, {-2, 0}, {0, 0}, {2, 0}, {-1, 1}, {1, 1}, {0, 2}};
constexpr Point kSmallDiamond[] = {{0, -1}, {-1, 0}, {0, 0}, {1, 0}, {0, 1}};

template <typename Visit>
void forEachInDisc(Visit visit)
{
    for (int y = 0; y < kSide; ++y)
        for (int x = (kSide - kDiscRowLengths[y]) / 2; x < (kSide + kDiscRowLengths[y]) / 2; ++x)
            visit(x, y);
}

/// Whether `move`, made after `lastMove`, ends on a place that the diamond before it has not covered.
bool reachesNewPlace(Point lastMove, Point move)
{
    const Point total = lastMove + move;
    return lastMove == Point{} || std::abs(total.x) + std::abs(total.y) > 2;
}

} // namespace

FaceTemplate::FaceTemplate(const BrvBitmap& grey, const Box& box)
{
    BrvBitmap view;
    view.wrap(pixels_.data(), {kSide, kSide});
    warpLuma(view, grey, Similarity({0, 0}, {kSide, 0}, {box.left, box.top}, {box.right, box.top}));
    threshold_ = static_cast<int>(std::int64_t{variance()} * CostPerVariance::num / CostPerVariance::den);
}

int FaceTemplate::variance() const
{
    int sum = 0;
    int squares = 0;
    forEachInDisc([&](int x, int y) {
        const int pixel = pixels_[y * kSide + x];
        sum += pixel;
        squares += pixel * pixel;
    });
    const int mean = sum / kDiscPixels;
    return squares / kDiscPixels - mean * mean;
}

int FaceTemplate::costAt(const BrvBitmap& area, Point corner) const
{
    if (corner.x < 0 || corner.y < 0 || corner.x + kSide > area.width() || corner.y + kSide > area.height())
        return kNoMatch;
    int cost = 0;
    forEachInDisc([&](int x, int y) {
        const int difference = pixels_[y * kSide + x] - area.row(corner.y + y)[corner.x + x];
        cost += difference * difference;
    });
    return cost;
}

FaceTemplate::Match FaceTemplate::findIn(const BrvBitmap& area) const
{
    if (area.size().shorter() < kSide)
        return {kNoMatch, {}};
    const Point start{(area.width() - kSide) / 2, (area.height() - kSide) / 2};
    Match match{costAt(area, start), {}};

    const auto makeCheapestMove = [&](std::span<const Point> moves, int step, Point lastMove) {
        const Match current = match;
        Point chosen;
        match.cost = kNoMatch;
        for (const Point move : moves) {
            const bool stays = move == Point{};
            if (!stays && !reachesNewPlace(lastMove, move))
                continue;
            const Point shift = current.shift + Point{move.x * step, move.y * step};
            const int cost = stays ? current.cost : costAt(area, start + shift);
            if (cost < match.cost) {
                match = {cost, shift};
                chosen = move;
            }
        }
        return chosen;
    };

    for (const int step : {2, 1}) {
        Point lastMove;
        do
            lastMove = makeCheapestMove(kLargeDiamond, step, lastMove);
        while (lastMove != Point{});
    }
    makeCheapestMove(kSmallDiamond, 1, {});
    return match;
}

} // namespace qv::face
