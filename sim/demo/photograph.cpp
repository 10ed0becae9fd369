/*
 * Loads photographs and turns pictures into scenes for the camera. loadPhotograph reads the pixels
 * and, separately, the orientation in the file's Exif block, then rearranges the pixels if needed.
 * printOf first averages a large picture down and then samples the part of it that has the map's
 * shape; coarsened samples an existing scene again on a smaller map.
 */
#include "sim/demo/scenes.h"

#include <algorithm>
#include <fstream>

namespace sim::demo {
namespace {

/// From 1, which is upright, to 8.
int exifOrientation(const std::string& path)
{
    using namespace std::string_view_literals;
    constexpr std::size_t kOrientationTag = 0x112;
    constexpr std::size_t kEntryBytes = 12;

    std::string head(1 << 16, '\0');
    // A file that is short or cannot be opened leaves zeros in the buffer, so no mark is found and
    // the picture counts as upright.
    std::ifstream(path, std::ios::binary).read(head.data(), std::ssize(head));
    // The literal's suffix keeps the two zero bytes in the search text.
    const std::size_t mark = head.find("Exif\0\0"sv);
    if (mark == std::string::npos)
        return 1;
    // Offsets inside the block count from the byte after the mark.
    const std::string_view tiff = std::string_view(head).substr(mark + 6);
    // Reads an unsigned number in the block's own byte order: bytes 01 12 after an 'M', or 12 01
    // otherwise, both give 0x112. A number that would run past the end reads as 0, so damaged
    // offsets cannot lead outside the buffer.
    const auto number = [&](std::size_t offset, std::size_t bytes) {
        std::size_t value = 0;
        for (std::size_t index = 0; index < bytes && offset < tiff.size() && bytes <= tiff.size() - offset; ++index)
            value = value << 8 | static_cast<std::uint8_t>(tiff[offset + (tiff[0] == 'M' ? index : bytes - 1 - index)]);
        return value;
    };
    const std::size_t directory = number(4, 4);
    for (std::size_t index = 0; index < number(directory, 2); ++index) {
        // An entry starts with its tag and holds its value from byte 8; the clamp brings values
        // such as 0 or 9 into the range that upright expects.
        if (const std::size_t entry = directory + 2 + index * kEntryBytes; number(entry, 2) == kOrientationTag)
            return static_cast<int>(std::clamp<std::size_t>(number(entry + 8, 2), 1, 8));
    }
    return 1;
}

// Reverses in the stored picture's coordinates first and swaps the axes last. With orientation 6,
// a stored 4 x 3 picture becomes 3 x 4 and its top left pixel lands at the top right, a quarter
// turn clockwise.
Picture upright(const Picture& stored, int orientation)
{
    const bool transposed = orientation >= 5;
    const bool columnsReversed = orientation == 2 || orientation == 3 || orientation >= 7;
    const bool rowsReversed = orientation == 3 || orientation == 4 || orientation == 6 || orientation == 7;
    Picture picture(transposed ? stored.height : stored.width, transposed ? stored.width : stored.height,
                    stored.channels);
    for (int row = 0; row < stored.height; ++row)
        for (int column = 0; column < stored.width; ++column) {
            const int x = columnsReversed ? stored.width - 1 - column : column;
            const int y = rowsReversed ? stored.height - 1 - row : row;
            for (int channel = 0; channel < stored.channels; ++channel)
                picture.at(transposed ? y : x, transposed ? x : y, channel) = stored.at(column, row, channel);
        }
    return picture;
}

/// Each pixel is the mean of `factor` x `factor`.
Picture shrunk(const Picture& picture, int factor)
{
    Picture small(picture.width / factor, picture.height / factor, picture.channels);
    for (int y = 0; y < small.height; ++y)
        for (int x = 0; x < small.width; ++x)
            for (int channel = 0; channel < small.channels; ++channel) {
                // Starting at half the divisor rounds to nearest: 10, 10, 11 and 11 give 44 / 4 =
                // 11. Rows and columns left over at the far edges are dropped.
                int sum = factor * factor / 2;
                for (int row = y * factor; row < (y + 1) * factor; ++row)
                    for (int column = x * factor; column < (x + 1) * factor; ++column)
                        sum += picture.at(column, row, channel);
                small.at(x, y, channel) = static_cast<std::uint8_t>(sum / (factor * factor));
            }
    return small;
}

} // namespace

std::optional<Picture> loadPhotograph(const std::string& path)
{
    std::optional<Picture> picture = loadPicture(path, 3);
    if (const int orientation = exifOrientation(path); picture && orientation != 1)
        picture = upright(*picture, orientation);
    return picture;
}

Scene printOf(const Picture& photograph, int width)
{
    constexpr double kCutFromTop = 0.3; // heads tend to be in the upper half
    const int height = width * 3 / 4;
    // The smaller ratio keeps the shrunk picture at least as large as the map both ways; a smaller
    // photograph stays as it is.
    const int factor = std::max(1, std::min(photograph.width / width, photograph.height / height));
    const Scene whole = Scene::fromPicture(shrunk(photograph, factor), kSubjectDistanceMm);

    // Above 1 the picture is wider than 4 : 3. At 800 x 450 it is 1.33, so the middle 75% of the
    // width and the full height are used.
    const double shape = 3.0 * whole.width() / (4.0 * whole.height());
    const double across = std::min(1.0, 1 / shape);
    const double down = std::min(1.0, shape);
    Scene scene({}, width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            scene.at(x, y) = whole.sample((1 - across) / 2 + across * (x + 0.5) / width,
                                          (1 - down) * kCutFromTop + down * (y + 0.5) / height);
    return scene;
}

// The factor must be at least 1 and no larger than either side of the map.
Scene coarsened(const Scene& scene, int factor)
{
    Scene coarse({}, scene.width() / factor, scene.height() / factor);
    for (int y = 0; y < coarse.height(); ++y)
        for (int x = 0; x < coarse.width(); ++x)
            coarse.at(x, y) = scene.sample((x + 0.5) / coarse.width(), (y + 0.5) / coarse.height());
    return coarse;
}

} // namespace sim::demo
