/*
 * Labels connected cells in two passes. The first walks the mask row by row, giving each set cell
 * the label of a neighbour already visited or a new one, and records which labels meet. The second
 * replaces these provisional labels with consecutive final ones and counts the cells of each
 * region.
 */
#include "aiq/statistics/region_labels.h"

#include <algorithm>

namespace qv::aiq {
namespace {

/// The labels of the first pass, and which of them have turned out to be one region.
class ProvisionalLabels {
public:
    bool exhausted() const { return used_ == Regions::kMaxLabel; }
    std::uint8_t used() const { return used_; }

    // Call only while exhausted() is false: the parent table ends at kMaxLabel.
    std::uint8_t begin()
    {
        ++used_;
        parent_[used_] = used_;
        return used_;
    }

    /// The lowest label of the same region.
    std::uint8_t rootOf(std::uint8_t label) const
    {
        while (parent_[label] != label)
            label = parent_[label];
        return label;
    }

    // Links the higher root to the lower, so parents never point upward and rootOf always ends. If
    // 3 already points to 2, joining 3 with 1 links 2 to 1, and 3 then reaches 1 through 2.
    std::uint8_t join(std::uint8_t a, std::uint8_t b)
    {
        const std::uint8_t lower = std::min(rootOf(a), rootOf(b));
        parent_[std::max(rootOf(a), rootOf(b))] = lower;
        return lower;
    }

private:
    std::array<std::uint8_t, Regions::kMaxLabel + 1> parent_{};
    std::uint8_t used_ = 0;
};

// Looks only at the neighbours that the row order has already visited. The caller skips the
// border, so all four lie inside the grid.
std::uint8_t labelFromNeighbours(Grid<std::uint8_t> labels, int x, int y, ProvisionalLabels& provisional)
{
    std::uint8_t label = 0;
    for (const std::uint8_t neighbour :
         {labels.at(x - 1, y), labels.at(x - 1, y - 1), labels.at(x, y - 1), labels.at(x + 1, y - 1)}) {
        if (neighbour != 0)
            label = label == 0 ? neighbour : provisional.join(label, neighbour);
    }
    return label != 0 ? label : provisional.begin();
}

} // namespace

void thresholdMask(Grid<const std::uint8_t> map, float threshold, Grid<std::uint8_t> mask)
{
    std::transform(map.cells.begin(), map.cells.end(), mask.cells.begin(),
                   [threshold](std::uint8_t value) { return static_cast<float>(value) > threshold; });
}

Regions labelRegions(Grid<const std::uint8_t> mask, Grid<std::uint8_t> labels)
{
    std::fill(labels.cells.begin(), labels.cells.end(), std::uint8_t{0});
    ProvisionalLabels provisional;
    // The limit counts provisional labels, including those joined later, so the final count can be
    // lower than kMaxLabel.
    for (int y = 1; y < mask.height - 1; ++y)
        for (int x = 1; x < mask.width - 1 && !provisional.exhausted(); ++x)
            if (mask.at(x, y) != 0)
                labels.at(x, y) = labelFromNeighbours(labels, x, y, provisional);

    Regions regions;
    std::array<std::uint8_t, Regions::kMaxLabel + 1> finalLabel{};
    // Ascending order matters: a root is lower than the labels joined to it, so its final number
    // is ready when they need it. Labels 1, 2, 3 with 2 joined to 1 become 1, 1, 2.
    for (std::uint8_t label = 1; label <= provisional.used(); ++label) {
        const std::uint8_t root = provisional.rootOf(label);
        finalLabel[label] = root == label ? static_cast<std::uint8_t>(++regions.count) : finalLabel[root];
    }
    for (std::uint8_t& label : labels.cells) {
        label = finalLabel[label];
        if (label != 0)
            ++regions.sizes[label];
    }
    return regions;
}

} // namespace qv::aiq
