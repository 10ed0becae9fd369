/*
 * Turns the facts of a still into EXIF items for the JPEG encoder. CreateExifItems updates the
 * light source and program that carry over between stills, obtains a set and has FillExifItems add
 * the entries. AddItem receives pointers, so the computed values are kept in a list that the set's
 * deleter shares.
 */
#include "plugin/controller/exif.h"

#include "common/numeric.h"

#include <array>
#include <cmath>
#include <ctime>
#include <forward_list>
#include <vector>

namespace qv::plugin {
namespace {

enum Tag : std::uint32_t {
    kResolutionUnit = 0x0128,
    kDateTime = 0x0132,
    kExposureTime = 0x829A,
    kFNumber = 0x829D,
    kExposureProgram = 0x8822,
    kIsoSpeedRatings = 0x8827,
    kExifVersion = 0x9000,
    kDateTimeOriginal = 0x9003,
    kDateTimeDigitized = 0x9004,
    kShutterSpeedValue = 0x9201,
    kBrightnessValue = 0x9203,
    kExposureBiasValue = 0x9204,
    kMeteringMode = 0x9207,
    kLightSource = 0x9208,
    kFlash = 0x9209,
    kMakerNote = 0x927C,
    kFlashpixVersion = 0xA000,
    kColorSpace = 0xA001
};

constexpr std::uint16_t kNoUnit = 1;
constexpr std::uint16_t kSrgb = 1;

struct Rational {
    std::int32_t numerator;
    std::int32_t denominator;
};

Rational hundredths(float value)
{
    // A value of -0.5 becomes -50/100. One too large for 32 bits stops at the limit.
    return {saturate<std::int32_t>(value * 100), 100};
}

/// The APEX value, -log2 of the seconds.
Rational shutterSpeedOf(std::int32_t exposureTimeUs)
{
    // In thousandths, cut towards zero: 8000 us is 1/125 s, whose value 6.9658 becomes 6965/1000.
    // Zero and negative times have no logarithm and give 0.
    return {exposureTimeUs > 0 ? static_cast<std::int32_t>(-std::log2(exposureTimeUs / 1e6) * 1000) : 0, 1000};
}

std::optional<std::uint16_t> exifLightSourceOf(AwbMode mode)
{
    switch (mode) {
    case AwbMode::Auto:
        return 0;
    case AwbMode::Daylight:
        return 1;
    case AwbMode::Fluorescent:
        return 2;
    case AwbMode::Tungsten:
        return 3;
    case AwbMode::Flash:
        return 4; // 10 would tell readers of the still that it was cloudy
    default:
        return std::nullopt;
    }
}

std::uint16_t exifMeteringOf(MeteringMode mode)
{
    if (mode == MeteringMode::Spot)
        return 3;
    return mode == MeteringMode::CentreWeighted ? 2 : 1;
}

std::array<char, 20> localTimeNow()
{
    // Nineteen characters and the final zero fill the array exactly. It stays all zeros if the
    // time cannot be converted.
    std::array<char, 20> text{};
    const std::time_t now = std::time(nullptr);
    // Spelled out, so that the host's locale has no say.
    if (std::tm local; localtime_s(&local, &now) == 0)
        std::strftime(text.data(), text.size(), "%Y:%m:%d %H:%M:%S", &local);
    return text;
}

} // namespace

ExifItemsPtr ExifWriter::CreateExifItems(const StillFacts& facts)
{
    // Updated before the set is requested, so a still that gets no set passes its values on to the
    // next one all the same.
    lightSource_ = exifLightSourceOf(facts.whiteBalance).value_or(lightSource_);
    program_ = facts.program.value_or(program_);

    ExifItemsPtr items = makeExifItems();
    if (items)
        FillExifItems(items, facts);
    return items;
}

void ExifWriter::FillExifItems(ExifItemsPtr& items, const StillFacts& facts) const
{
    // The set takes copies of the values with it, which neither 3A nor the next still can change.
    const auto values = std::make_shared<std::forward_list<std::vector<std::uint8_t>>>();
    items.get_deleter().borrowed = values;
    // The count is in units of the tag's type, not bytes: a rational takes eight bytes but counts
    // as 1, while dates and the makernote count every byte.
    const auto add = [&](Tag tag, Bytes value, std::uint32_t count) {
        // A forward_list never moves its elements, so pointers handed out earlier stay valid as it
        // grows. A vector of vectors would not promise that for the values' owners.
        items->AddItem(tag, values->emplace_front(value.begin(), value.end()).data(), count);
    };
    const auto addShort = [&](Tag tag, std::uint16_t value) { add(tag, bytesAt(&value, sizeof value), 1); };
    const auto addRational = [&](Tag tag, Rational value) { add(tag, bytesAt(&value, sizeof value), 1); };
    // The clock is read once, when the lambda is created, so all three dates agree.
    const auto addDate = [&, date = localTimeNow()](Tag tag) { add(tag, bytesAt(&date, date.size()), date.size()); };

    // Literals live as long as the program and need no copy.
    items->AddItem(kFlashpixVersion, "0100", 4);
    items->AddItem(kExifVersion, "0220", 4);
    addShort(kResolutionUnit, kNoUnit);
    addShort(kColorSpace, kSrgb);
    addShort(kFlash, facts.flashFired);
    addShort(kLightSource, lightSource_);
    addShort(kMeteringMode, exifMeteringOf(facts.metering));
    addRational(kExposureBiasValue, hundredths(facts.ev));
    addDate(kDateTimeOriginal);
    addDate(kDateTimeDigitized);
    // The low 16 bits of a high ISO would tell of a low one.
    addShort(kIsoSpeedRatings, saturate<std::uint16_t>(facts.iso));
    addRational(kBrightnessValue, {facts.brightness, 1});
    addRational(kShutterSpeedValue, shutterSpeedOf(facts.exposureTimeUs));
    addShort(kExposureProgram, static_cast<std::uint16_t>(program_));
    // An unknown aperture leaves the item out instead of claiming a value of 0.
    if (facts.aperture)
        addRational(kFNumber, hundredths(*facts.aperture));
    addRational(kExposureTime, {facts.exposureTimeUs, 1000000});
    if (!facts.makernote.empty())
        add(kMakerNote, facts.makernote, facts.makernote.size());
    addDate(kDateTime);
}

} // namespace qv::plugin
