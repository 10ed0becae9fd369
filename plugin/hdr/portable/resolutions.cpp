#include "plugin/hdr/portable/resolutions.h"

#include <algorithm>
#include <charconv>

namespace qv::plugin {
namespace {

constexpr std::size_t kMostResolutions = 10;

/// The number after any spaces, up to the first other character; 0 when there is none.
std::uint32_t leadingNumber(std::string_view text)
{
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    std::uint32_t number = 0;
    std::from_chars(text.data(), text.data() + text.size(), number);
    return number;
}

} // namespace

std::vector<ADVCI_SIZE> parseResolutions(std::string_view list)
{
    std::vector<ADVCI_SIZE> sizes;
    while (!list.empty() && sizes.size() < kMostResolutions) {
        const std::string_view entry = list.substr(0, list.find(','));
        list.remove_prefix(std::min(entry.size() + 1, list.size()));

        const std::size_t cross = entry.find('x');
        if (cross == entry.npos)
            continue;
        const ADVCI_SIZE size{leadingNumber(entry), leadingNumber(entry.substr(cross + 1))};
        if (size.area() != 0)
            sizes.push_back(size);
    }
    return sizes;
}

} // namespace qv::plugin
