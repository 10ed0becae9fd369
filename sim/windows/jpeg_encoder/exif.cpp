/*
 * Collects EXIF items in two directories, and lays them out as a little-endian TIFF structure
 * behind an APP1 header. add looks up the type of a tag and files a copy of its value; segment has
 * makeTiff write the image directory, which points to the photo directory behind it. Both
 * directories are built anew at each call, so items may be added between calls.
 */
#include "sim/windows/jpeg_encoder/exif.h"

namespace sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A TIFF field type: its code in the file, and the bytes that one value takes.
struct Type {
    std::uint16_t code;
    std::uint32_t size;
};
constexpr Type kAscii{2, 1}, kShort{3, 2}, kLong{4, 4}, kRational{5, 8}, kUndefined{7, 1}, kSignedRational{10, 8};

constexpr std::uint16_t kPhotoDirectoryTag = 0x8769;
constexpr std::uint16_t kMakernoteTag = 0x927C;

constexpr struct {
    std::uint16_t tag;
    Type type;
} kTags[] = {
    {0x0128, kShort},          // ResolutionUnit
    {0x0132, kAscii},          // DateTime
    {0x829A, kRational},       // ExposureTime
    {0x829D, kRational},       // FNumber
    {0x8822, kShort},          // ExposureProgram
    {0x8827, kShort},          // ISOSpeedRatings
    {0x9000, kUndefined},      // ExifVersion
    {0x9003, kAscii},          // DateTimeOriginal
    {0x9004, kAscii},          // DateTimeDigitized
    {0x9201, kSignedRational}, // ShutterSpeedValue
    {0x9203, kSignedRational}, // BrightnessValue
    {0x9204, kSignedRational}, // ExposureBiasValue
    {0x9207, kShort},          // MeteringMode
    {0x9208, kShort},          // LightSource
    {0x9209, kShort},          // Flash
    {kMakernoteTag, kUndefined},
    {0xA000, kUndefined}, // FlashpixVersion
    {0xA001, kShort},     // ColorSpace
};

// Writes the low bytes of the value, lowest first: 0x0128 in two bytes becomes 28 01.
void put(Bytes& out, std::size_t value, int size)
{
    for (int i = 0; i < size; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> 8 * i));
}

/// Appends the entries, then the values that are too long to lie in them.
void appendDirectory(Bytes& tiff, const Exif::Directory& items)
{
    // Offsets count from the start of the TIFF header. Behind the 8 header bytes, a directory of 3
    // entries has its values at 8 + 2 + 36 + 4 = 50.
    const std::size_t valuesOffset = tiff.size() + 2 + 12 * items.size() + 4;
    Bytes values;
    put(tiff, items.size(), 2);
    // The map yields the tags in ascending order, as TIFF demands.
    for (const auto& [tag, item] : items) {
        put(tiff, tag, 2);
        put(tiff, item.type, 2);
        put(tiff, item.count, 4);
        if (item.value.size() <= 4) {
            for (std::size_t i = 0; i < 4; ++i)
                tiff.push_back(i < item.value.size() ? item.value[i] : 0);
        } else {
            put(tiff, valuesOffset + values.size(), 4);
            values.insert(values.end(), item.value.begin(), item.value.end());
            // TIFF wants values at even offsets, so an odd length such as 11 gets one zero byte,
            // which the entry's count leaves out.
            put(values, 0, values.size() % 2);
        }
    }
    // No further directory is chained to this one.
    put(tiff, 0, 4);
    tiff.insert(tiff.end(), values.begin(), values.end());
}

Bytes makeTiff(Exif::Directory image, const Exif::Directory& photo)
{
    const Bytes header = {'I', 'I', 42, 0, 8, 0, 0, 0};
    // The first directory points behind itself, so it is laid out once to learn its length.
    Bytes& photoOffset = (image[kPhotoDirectoryTag] = {kLong.code, 1, {}}).value;
    Bytes tiff = header;
    appendDirectory(tiff, image);
    // On the first pass the pointer's value was empty and its field was filled with four zeros.
    // Four real bytes take the same room, so the second pass has the same length and the offset
    // holds.
    put(photoOffset, tiff.size(), 4);

    tiff = header;
    appendDirectory(tiff, image);
    appendDirectory(tiff, photo);
    return tiff;
}

} // namespace

bool Exif::add(std::uint32_t tag, const void* value, std::uint32_t count)
{
    for (const auto& known : kTags) {
        if (known.tag != tag || !value)
            continue;
        const auto* first = static_cast<const std::uint8_t*>(value);
        // Of the known tags, only ResolutionUnit and DateTime lie below 0x8000. A tag that is
        // added again replaces its earlier value.
        Directory& directory = tag < 0x8000 ? image_ : photo_;
        directory[known.tag] = {known.type.code, count, Bytes(first, first + count * known.type.size)};
        return true;
    }
    return false;
}

Bytes Exif::segment() const
{
    constexpr std::size_t kHeadLength = 8;
    Bytes tiff = makeTiff(image_, photo_);
    if (kHeadLength + tiff.size() > 0xFFFF) {
        // Works on a copy, so the set itself keeps its makernote.
        Directory shorter = photo_;
        shorter.erase(kMakernoteTag);
        tiff = makeTiff(image_, shorter);
    }
    // The length counts its own two bytes and the six of the Exif signature, but not the marker.
    // It is big-endian, unlike the TIFF part: 500 bytes of TIFF give 508, written as 01 FC.
    const std::size_t length = kHeadLength + tiff.size();
    const std::uint8_t head[] = {
        0xFF, 0xE1, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length), 'E', 'x', 'i', 'f',
        0,    0};
    tiff.insert(tiff.begin(), std::begin(head), std::end(head));
    return tiff;
}

} // namespace sim
