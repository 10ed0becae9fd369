// 8-bit pictures in memory and in files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

/// Rows without padding; one channel is grey, three are sRGB.
struct Picture {
    int width = 0;
    int height = 0;
    int channels = 1;
    std::vector<std::uint8_t> pixels;

    Picture() = default;
    Picture(int columns, int rows, int channelCount = 1, std::uint8_t fill = 0)
        : width(columns), height(rows), channels(channelCount),
          pixels(static_cast<std::size_t>(columns) * rows * channelCount, fill)
    {
    }

    std::uint8_t& at(int x, int y, int channel = 0) { return pixels[(y * width + x) * channels + channel]; }
    std::uint8_t at(int x, int y, int channel = 0) const { return pixels[(y * width + x) * channels + channel]; }
};

/// Reads a JPEG or PNG file, converted to `channels`; nothing when it cannot be read.
std::optional<Picture> loadPicture(const std::string& path, int channels);

/// False when the file cannot be written.
bool savePng(const std::string& path, const Picture& picture);

} // namespace sim
