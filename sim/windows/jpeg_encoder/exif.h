// A set of EXIF 2.2 items, and the APP1 segment that carries them in a JPEG file.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace sim {

class Exif {
public:
    /// Copies `count` values of the tag's type. False for a tag whose type is not known here.
    bool add(std::uint32_t tag, const void* value, std::uint32_t count);

    /// With marker and length. A makernote that would take the segment beyond its 64 KB is left out.
    std::vector<std::uint8_t> segment() const;

    struct Item {
        std::uint16_t type;
        std::uint32_t count;
        std::vector<std::uint8_t> value;
    };
    using Directory = std::map<std::uint16_t, Item>;

private:
    Directory image_;
    Directory photo_;
};

} // namespace sim
