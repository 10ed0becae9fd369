#include "ipf/redeye/retouch.h"

#include <cstdlib>

namespace qv::redeye {
namespace {

constexpr int kLongestMaskSide = 256;
constexpr int kMaxGreenBlueGap = 10;
constexpr int kShortestRamp = 2;
constexpr int kLongestRamp = 11;
constexpr int kNegligibleRedness = 5;

enum class Cell : std::uint8_t { Untouched, Red, Recoloured, RowRamp, ColumnRamp, Outside };

/// What has happened to each pixel of a window. Writes beyond the window are dropped.
class Mask {
public:
    explicit Mask(const Rect& window) : window_(window), cells_(window.area(), Cell::Untouched) {}

    const Rect& window() const { return window_; }
    Cell at(Point p) const { return window_.contains(p) ? cells_[indexOf(p)] : Cell::Outside; }

    void set(const Rect& area, Cell cell)
    {
        area.clippedTo(window_).forEachPixel([&](Point p) { cells_[indexOf(p)] = cell; });
    }

    bool isChanged(Point p) const
    {
        const Cell cell = at(p);
        return cell == Cell::Recoloured || cell == Cell::RowRamp || cell == Cell::ColumnRamp;
    }

    Rect changedArea() const
    {
        Rect area;
        window_.forEachPixel([&](Point p) {
            if (isChanged(p))
                area = area.united(Rect::of(p));
        });
        return area;
    }

private:
    int indexOf(Point p) const { return (p.y - window_.y) * window_.width + p.x - window_.x; }

    Rect window_;
    std::vector<Cell> cells_;
};

/// Extends each column of the mask from its end row out to the red edge, or cuts it back to that.
void shapeEnd(Mask& mask, const Side& side, const EndRow& end)
{
    for (const ScanLine& scan : side.lines) {
        if (!scan.redEdge || !end.columns.contains(scan.line))
            continue;
        for (int y = *scan.redEdge; (y - end.y) * side.outward > 0; y -= side.outward)
            mask.set(Rect::of({scan.line, y}), Cell::Red);
        for (int y = end.y; (y - *scan.redEdge) * side.outward > 0; y -= side.outward)
            mask.set(Rect::of({scan.line, y}), Cell::Untouched);
    }
}

Mask maskRedArea(const Image& image, const Outline& outline)
{
    const Rect eye = outline.bounds();
    const int side = std::min(2 * std::max(eye.width, eye.height), kLongestMaskSide);
    Mask mask(image.window(side, side, eye.centre()));
    for (int y = outline.firstRedRow.y; y <= outline.lastRedRow.y; ++y)
        mask.set(Rect::between({*outline.left.at(y).redEdge, y}, {*outline.right.at(y).redEdge, y}), Cell::Red);
    shapeEnd(mask, outline.top, outline.firstRedRow);
    shapeEnd(mask, outline.bottom, outline.lastRedRow);
    return mask;
}

Rgb withRedness(Rgb colour, int redness)
{
    return {clampLevel((colour.g + colour.b) / 2 + redness), colour.g, colour.b};
}

/// Also evens out green and blue, so that no other tint is left once the red is gone.
Rgb asPupil(Rgb colour, int redness)
{
    if (colour.redness() <= redness)
        return colour;
    const int cap = std::min(std::max(colour.g, colour.b), std::min(colour.g, colour.b) + kMaxGreenBlueGap);
    return {std::min(withRedness(colour, redness).r, cap), std::min(colour.g, cap), std::min(colour.b, cap)};
}

class Retoucher {
public:
    Retoucher(const Image& canvas, Mask& mask, const References& references)
        : canvas_(canvas), mask_(mask), references_(references)
    {
    }

    void spareSkin()
    {
        mask_.window().forEachPixel([&](Point p) {
            if (mask_.at(p) != Cell::Red)
                return;
            const YCbCr colour = canvas_.ycbcr(p);
            if (squaredDistance(colour, references_.skin) < squaredDistance(colour, references_.pupil))
                mask_.set(Rect::of(p), Cell::Untouched);
        });
    }

    void recolourPupil()
    {
        mask_.window().forEachPixel([&](Point p) {
            if (mask_.at(p) == Cell::Red)
                recolour(p, asPupil, references_.targetRedness, Cell::Recoloured);
        });
    }

    /// Ramps along the rows start at the pupil's rim; those along the columns also at the ramps of the rows.
    void feather()
    {
        const Rect& window = mask_.window();
        for (const Point direction : {Point{-1, 0}, Point{1, 0}}) {
            window.forEachPixel([&](Point p) {
                const Cell next = mask_.at(p + direction);
                if (mask_.at(p) == Cell::Recoloured && next != Cell::Recoloured && next != Cell::Outside)
                    ramp({p, direction}, Cell::RowRamp);
            });
        }
        for (const Point direction : {Point{0, -1}, Point{0, 1}}) {
            for (int x = window.x; x <= window.right(); ++x) {
                Rect{x, window.y, 1, window.height}.forEachPixel([&](Point p) {
                    const Cell cell = mask_.at(p);
                    if ((cell == Cell::Recoloured || cell == Cell::RowRamp) &&
                        mask_.at(p + direction) == Cell::Untouched)
                        ramp({p, direction}, Cell::ColumnRamp);
                });
            }
        }
    }

    /// In place: each pixel sees its neighbours above and to the left already blurred.
    void blur(const Rect& changed)
    {
        changed.widened(1).clippedTo(mask_.window()).clippedTo(canvas_.bounds().widened(-1)).forEachPixel([&](Point p) {
            bool nearChange = false;
            Rect::of(p).widened(1).forEachPixel([&](Point near) { nearChange |= mask_.isChanged(near); });
            if (nearChange)
                canvas_.setRgb(p, binomialMean(p));
        });
    }

private:
    /// Pixels that share their chroma can only change together.
    void recolour(Point p, Rgb (*change)(Rgb, int), int redness, Cell mark)
    {
        if (!canvas_.isSubsampled()) {
            canvas_.setRgb(p, change(canvas_.rgb(p), redness));
            mask_.set(Rect::of(p), mark);
            return;
        }
        const Rect block = Rect::of(p).wholeBlocks();
        const Point corner = {block.x, block.y};
        std::array<Rgb, 4> colours;
        for (std::size_t index = 0; index < colours.size(); ++index)
            colours[index] = change(canvas_.rgb(corner + Image::kBlock[index]), redness);
        canvas_.setBlock(corner, colours);
        mask_.set(block, mark);
    }

    /// Less than half as far from the skin as from the pupil, in squared distance, and nearer the skin in luma.
    bool isClearlySkin(YCbCr colour) const
    {
        // Twice the one rather than half the other: halving in whole numbers would miss a pixel just under half as far,
        // and the ramp would run on into the skin.
        return 2 * squaredDistance(colour, references_.skin) < squaredDistance(colour, references_.pupil) &&
               std::abs(colour.y - references_.skin.y) < std::abs(colour.y - references_.pupil.y);
    }

    /// The step to the least red pixel before the red fringe ends. The first step lies inside the image.
    int rampLength(const Ray& ray, int rimRedness) const
    {
        int length = 1;
        for (int step = 1; step <= kLongestRamp && canvas_.contains(ray.at(step)); ++step) {
            const int redness = canvas_.rgb(ray.at(step)).redness();
            if (redness < canvas_.rgb(ray.at(length)).redness())
                length = step;
            if (redness < kNegligibleRedness || std::abs(redness - rimRedness) < kNegligibleRedness ||
                isClearlySkin(canvas_.ycbcr(ray.at(step))))
                break;
        }
        return canvas_.contains(ray.at(kShortestRamp)) ? std::max(length, kShortestRamp) : length;
    }

    /// Lets the redness run evenly from the ray's origin to the end of the fringe.
    void ramp(const Ray& ray, Cell mark)
    {
        const int rimRedness = canvas_.rgb(ray.origin).redness();
        const int length = rampLength(ray, rimRedness);
        const int rise = canvas_.rgb(ray.at(length)).redness() - rimRedness;
        for (int step = 1; step < length; ++step)
            recolour(ray.at(step), withRedness, rimRedness + rise * step / length, mark);
    }

    Rgb binomialMean(Point centre) const
    {
        Rgb sum;
        Rect::of(centre).widened(1).forEachPixel([&](Point p) {
            const int weight = (p.x == centre.x ? 2 : 1) * (p.y == centre.y ? 2 : 1);
            const Rgb colour = canvas_.rgb(p);
            sum = {sum.r + weight * colour.r, sum.g + weight * colour.g, sum.b + weight * colour.b};
        });
        return {(sum.r + 8) / 16, (sum.g + 8) / 16, (sum.b + 8) / 16};
    }

    Image canvas_;
    Mask& mask_;
    const References& references_;
};

} // namespace

std::optional<Correction> retouch(const Image& image, const Outline& outline, const References& references)
{
    Mask mask = maskRedArea(image, outline);
    // No ramp can reach the copy's border, except where that is the still's.
    Cutout copy(image, mask.window().widened(kLongestRamp).wholeBlocks().clippedTo(image.bounds()));

    Retoucher retoucher(copy.image(), mask, references);
    retoucher.spareSkin();
    retoucher.recolourPupil();
    retoucher.feather();
    const Rect changed = mask.changedArea();
    if (changed.empty())
        return std::nullopt;
    retoucher.blur(changed);

    // The last column or row of an odd-sized image belongs to no whole block.
    const Rect blocks = {0, 0, image.bounds().width & ~1, image.bounds().height & ~1};
    const Rect area = changed.wholeBlocks().clippedTo(blocks);
    if (area.empty())
        return std::nullopt;
    return Correction{std::move(copy), area};
}

} // namespace qv::redeye
