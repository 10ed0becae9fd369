// Registration of real hand-held and tripod brackets, scored against references from an independent feature match.
#include "ipf/tools/photo_bracket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace qv::test {
namespace {

using namespace hdr;

const std::string kBrackets = QV_PHOTOGRAPHS "/brackets/";

std::vector<std::vector<std::string>> rowsOf(const std::string& file)
{
    std::ifstream table(kBrackets + file);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::vector<std::string> cells;
        std::istringstream fields(line);
        for (std::string cell; std::getline(fields, cell, ',');)
            cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

std::array<double, 2> mapped(const Transform& m, double x, double y)
{
    const double depth = m[6] * x + m[7] * y + m[8];
    return {(m[0] * x + m[1] * y + m[2]) / depth, (m[3] * x + m[4] * y + m[5]) / depth};
}

std::vector<std::uint8_t> frameOf(const std::string& path, int& width, int& height)
{
    const std::optional<sim::Picture> picture = sim::loadPicture(path, 3);
    EXPECT_TRUE(picture) << path;
    width = picture ? picture->width & ~1 : 0;
    height = picture ? picture->height & ~1 : 0;
    return picture ? nv12Of(*picture) : std::vector<std::uint8_t>{};
}

TEST(Photographs, EveryBracketFrameRegistersWithinTwoPixelsOrSaysItCannot)
{
    if (!std::filesystem::exists(kBrackets))
        GTEST_SKIP() << "the photographs are not in " QV_PHOTOGRAPHS;

    // Pairs of a frame's point and the middle frame's, by frame file.
    std::map<std::string, std::vector<std::array<double, 4>>> points;
    for (const auto& row : rowsOf("points.csv"))
        points[row.at(2)].push_back(
            {std::stod(row.at(3)), std::stod(row.at(4)), std::stod(row.at(5)), std::stod(row.at(6))});

    int matched = 0;
    const auto truth = rowsOf("truth.csv");
    for (const auto& row : truth) {
        const std::string folder = kBrackets + row.at(0) + "/";
        int width = 0;
        int height = 0;
        const std::vector<std::uint8_t> middle = frameOf(folder + row.at(3), width, height);
        const std::vector<std::uint8_t> frame = frameOf(folder + row.at(2), width, height);
        const std::optional<Transform> motion = motionOf(middle, frame, packed(width, height));
        if (!motion)
            continue;
        ++matched;
        const Transform toMiddle = inverseOf(*motion);
        std::vector<double> distances;
        for (const auto& [x, y, middleX, middleY] : points.at(row.at(2))) {
            const auto [foundX, foundY] = mapped(toMiddle, x, y);
            distances.push_back(std::hypot(foundX - middleX, foundY - middleY));
        }
        std::ranges::nth_element(distances, distances.begin() + std::ssize(distances) / 2);
        EXPECT_LT(distances[distances.size() / 2], 2) << row.at(2);
    }
    // Those it cannot match lose no more than their share of the capture; most brackets are held steadily enough.
    EXPECT_GE(4 * matched, 3 * std::ssize(truth));
}

} // namespace
} // namespace qv::test
