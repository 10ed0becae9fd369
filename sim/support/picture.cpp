/*
 * Decodes JPEG and PNG files and writes PNG files through the stb libraries, whose function bodies
 * the IMPLEMENTATION macros place in this source file alone.
 */
#include "sim/support/picture.h"

#include <algorithm>
#include <memory>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#define STBI_NO_THREAD_LOCALS
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace sim {

std::optional<Picture> loadPicture(const std::string& path, int channels)
{
    int width = 0;
    int height = 0;
    // stb_image converts to `channels` whatever the file holds, so the buffer has width x height x
    // channels bytes.
    const std::unique_ptr<stbi_uc, void (*)(void*)> decoded(stbi_load(path.c_str(), &width, &height, nullptr, channels),
                                                            stbi_image_free);
    if (!decoded)
        return std::nullopt;
    Picture picture(width, height, channels);
    std::copy_n(decoded.get(), picture.pixels.size(), picture.pixels.begin());
    return picture;
}

bool savePng(const std::string& path, const Picture& picture)
{
    // The stride of 0 means rows without gaps.
    return stbi_write_png(path.c_str(), picture.width, picture.height, picture.channels, picture.pixels.data(), 0) != 0;
}

} // namespace sim
