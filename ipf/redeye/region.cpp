#include "ipf/redeye/region.h"

namespace qv::redeye {
namespace {

constexpr int kMaxRounds = 10;

/// The first run of admitted pixels in row `y` that meets `columns`, as far as it lies within the extent's columns.
std::optional<Span> findSpan(const Image& image, const Growth& growth, int y, Span columns)
{
    const auto admitted = [&](int x) { return growth.admits(image.ycbcr({x, y})); };
    int x = columns.first;
    while (x <= columns.last && !admitted(x))
        ++x;
    if (x > columns.last)
        return std::nullopt;

    Span span = {x, x};
    while (span.first > growth.extent.x && admitted(span.first - 1))
        --span.first;
    while (span.last < growth.extent.right() && admitted(span.last + 1))
        ++span.last;
    span = {std::max(span.first, growth.extent.x), std::min(span.last, growth.extent.right())};
    return span.first <= span.last ? std::optional(span) : std::nullopt;
}

bool touches(std::span<const Span> row, Span span)
{
    return std::ranges::any_of(row, [&](Span other) { return other.overlaps(span); });
}

/// Adds to `row`, which lies at `y`, the runs that touch a span of the row beside it.
void spreadInto(std::vector<Span>& row, int y, std::span<const Span> beside, const Image& image, const Growth& growth)
{
    Span columns = {beside.front().first, beside.back().last};
    while (const std::optional<Span> span = findSpan(image, growth, y, columns)) {
        if (touches(beside, *span) && !touches(row, *span) && row.size() < Region::kMaxSpansInRow)
            row.insert(std::ranges::lower_bound(row, span->first, {}, &Span::first), *span);
        columns.first = span->last + 2;
    }
}

} // namespace

template <typename Visit>
void Region::forEachPixel(Visit&& visit) const
{
    for (int y = top_; y <= bottom(); ++y)
        for (const Span span : spansAt(y))
            Rect::between({span.first, y}, {span.last, y}).forEachPixel(visit);
}

std::optional<Region> Region::grow(const Image& image, const Growth& growth)
{
    if (std::max(growth.extent.width, growth.extent.height) > kLongestSide)
        return std::nullopt;
    const std::optional<Span> first = findSpan(image, growth, growth.seed.y, {growth.seed.x, growth.lastSeedColumn});
    if (!first)
        return std::nullopt;

    Region region(growth.seed.y, {Row{*first}});
    for (int round = 0; round < kMaxRounds; ++round) {
        const std::size_t rowsBefore = region.rows_.size();
        region.sweep(image, growth, 1);
        region.sweep(image, growth, -1);
        if (region.rows_.size() == rowsBefore)
            break;
    }
    return region;
}

/// Spreads each row into the next, from the top down (1) or from the bottom up (-1), and on into new rows. Only the
/// downward sweep stops once the region is as tall as it may be; the upward one still widens its rows.
void Region::sweep(const Image& image, const Growth& growth, int direction)
{
    const bool down = direction > 0;
    const int limit = down ? growth.extent.bottom() : growth.extent.y;
    const auto mayGrow = [&] { return !down || std::ssize(rows_) < kLongestSide; };
    for (int y = down ? top_ : bottom(); (limit - y) * direction > 0 && mayGrow(); y += direction) {
        const int next = y + direction;
        if (next >= top_ && next <= bottom()) {
            spreadInto(rows_[next - top_], next, spansAt(y), image, growth);
            continue;
        }
        Row row;
        spreadInto(row, next, spansAt(y), image, growth);
        if (row.empty())
            return;
        rows_.insert(down ? rows_.end() : rows_.begin(), std::move(row));
        top_ = std::min(top_, next);
    }
}

Region Region::darkPart(const Image& image, int lumaRange) const
{
    int darkest = 255;
    forEachPixel([&](Point p) { darkest = std::min(darkest, image.ycbcr(p).y); });

    std::vector<Row> rows(rows_.size());
    forEachPixel([&](Point p) {
        if (image.ycbcr(p).y > darkest + lumaRange)
            return;
        // The last span of a full row takes in all further runs, so that the row keeps its true ends.
        Row& row = rows[p.y - top_];
        if (!row.empty() && (row.back().last == p.x - 1 || row.size() == kMaxSpansInRow))
            row.back().last = p.x;
        else
            row.push_back({p.x, p.x});
    });
    return {top_, std::move(rows)};
}

Rect Region::bounds() const
{
    Rect all;
    for (int y = top_; y <= bottom(); ++y)
        if (const std::span<const Span> row = spansAt(y); !row.empty())
            all = all.united(Rect::between({row.front().first, y}, {row.back().last, y}));
    return all;
}

int Region::areaWithin(const Rect& limit) const
{
    int count = 0;
    for (int y = std::max(top_, limit.y); y <= std::min(bottom(), limit.bottom()); ++y)
        for (const Span span : spansAt(y))
            count += std::max(std::min(span.last, limit.right()) - std::max(span.first, limit.x) + 1, 0);
    return count;
}

Point Region::reddestPixel(const Image& image) const
{
    Point reddest;
    int highestCr = -1;
    forEachPixel([&](Point p) {
        if (const int cr = image.ycbcr(p).cr; cr > highestCr) {
            highestCr = cr;
            reddest = p;
        }
    });
    return reddest;
}

} // namespace qv::redeye
