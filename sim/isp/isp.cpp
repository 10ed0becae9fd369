/*
 * Decodes the two binary records into floating-point settings, and runs a Bayer picture through
 * them to NV12. The uploads overwrite only what a record changes, so settings build up from one
 * upload to the next and hold for each later picture. develop() starts from developLinear(), which
 * ends in colours clipped to 0 to 1, and applyGamma() relies on that range to index its curve.
 * Chroma is averaged over 2 x 2 pixels before adjust() turns and scales it. Black level and
 * shading share raw_, though they come from different records.
 */
#include "sim/isp/isp.h"

#include "sim/isp/demosaic.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace sim {
namespace {

using Bytes = std::span<const std::uint8_t>;

/// Where a block and its changed byte lie in the parameter record.
struct Slot {
    // Both count from the start of the record, not from the block.
    std::size_t offset;
    std::size_t changedAt;
};
constexpr Slot kWhiteBalanceSlot{0x008, 0x01C};
constexpr Slot kHueShiftSlot{0x099, 0x09A};
constexpr Slot kSaturationSlot{0x09C, 0x0B2};
constexpr Slot kBlackLevelSlot{0x0C0, 0x0D8};
constexpr Slot kColourCorrectionSlot{0x2AC, 0x2D4};
constexpr Slot kYcbcrSlot{0x2D8, 0x300};
constexpr Slot kHueSectorSlot{0x302, 0x382};
constexpr std::array<Slot, 3> kGammaSlots{{{0x141C, 0x1624}, {0x1628, 0x1830}, {0x1834, 0x1A3C}}};

constexpr int kGammaEntries = 257;
constexpr int kHueSectorValues = 64;

/// Number `index` of the array of T that `bytes` starts with.
template <typename T>
T item(Bytes bytes, std::size_t index)
{
    // Copied out, so the bytes need not be aligned for T. Callers must have checked that they
    // reach this far.
    T value{};
    std::memcpy(&value, &bytes[index * sizeof value], sizeof value);
    return value;
}

template <typename T>
std::vector<float> items(Bytes bytes, std::size_t count, float unit)
{
    std::vector<float> values(count);
    for (std::size_t i = 0; i < count; ++i)
        values[i] = static_cast<float>(item<T>(bytes, i)) * unit;
    return values;
}

/// The shifters have five bits.
float powerOfTwo(std::uint32_t exponent)
{
    return static_cast<float>(1u << (exponent & 31));
}

// Word 0 is the shift that the nine signed words after it share: with a shift of 10, an entry of
// 1536 becomes 1.5.
ColourMatrix matrixOf(Bytes block)
{
    ColourMatrix matrix{};
    for (std::size_t i = 0; i < matrix.size(); ++i)
        matrix[i] = static_cast<float>(item<std::int32_t>(block, 1 + i)) / powerOfTwo(item<std::uint32_t>(block, 0));
    return matrix;
}

// Leaves the first word to the caller, because it is a switch for the black level and a shift for
// the white balance.
Quad quadAfterFirstWord(Bytes block, float unit)
{
    Quad quad{};
    for (std::size_t i = 0; i < quad.size(); ++i)
        quad[i] = static_cast<float>(item<std::uint32_t>(block, 1 + i)) * unit;
    return quad;
}

/// Counted from Cb towards Cr. The borders are the axes, and the lines of slope 1/2, 1 and 2.
int hueSector(float cb, float cr)
{
    // Each turn takes (cb, cr) to (cr, -cb), a quarter circle back, until the point lies in the
    // first quadrant. (-1, 3) becomes (3, 1) after one turn, which is below slope 1/2, so its
    // sector is 4. Zero chroma ends in sector 15, where any matrix leaves it zero.
    int quadrant = 0;
    for (; quadrant < 3 && !(cb > 0 && cr >= 0); ++quadrant)
        cb = std::exchange(cr, -cb);
    return 4 * quadrant + (2 * cr >= cb) + (cr >= cb) + (cr >= 2 * cb);
}

float clip(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

std::uint8_t toByte(float value, float zero = 0)
{
    return static_cast<std::uint8_t>(std::clamp(value * 255 + zero + 0.5f, 0.0f, 255.0f));
}

} // namespace

bool Isp::uploadParameters(Bytes record)
{
    // The one size check for all the slots, whose blocks end well within these bytes.
    if (record.size() != kParameterRecordBytes)
        return false;
    Bytes block;
    // Also points `block` at the slot, so each block must be read straight after its own call.
    const auto changed = [&](Slot slot) {
        block = record.subspan(slot.offset);
        return record[slot.changedAt] != 0;
    };

    if (changed(kBlackLevelSlot))
        raw_.black =
            item<std::uint32_t>(block, 0) ? quadAfterFirstWord(block, 1 / (64.0f * module::kWhiteLevel)) : Quad{};
    // A shift of 3 and a stored 8192 make a gain of 8 x 8192 / 65536 = 1.
    if (changed(kWhiteBalanceSlot))
        whiteBalance_ = quadAfterFirstWord(block, powerOfTwo(item<std::uint32_t>(block, 0)) / 65536);
    if (changed(kColourCorrectionSlot)) {
        // The hardware's matrix works on a luminance and two colour differences.
        constexpr ColourMatrix kFromRgb{0.25f, 0.5f, 0.25f, -0.25f, 0.5f, -0.25f, 0.5f, 0, -0.5f};
        // Folded into one matrix here, so that developLinear() can apply it to RGB directly.
        colourCorrection_ = multiply(matrixOf(block), kFromRgb);
    }
    for (std::size_t colour = 0; colour < gamma_.size(); ++colour)
        if (changed(kGammaSlots[colour]))
            gamma_[colour] = items<std::uint16_t>(block.subspan(4), kGammaEntries, 1.0f / 4095);
    if (changed(kYcbcrSlot))
        toYcbcr_ = matrixOf(block);
    if (changed(kHueSectorSlot))
        hueSectors_ = items<std::int16_t>(block, kHueSectorValues, 1);
    // A shift of 1 gives 1/4096, the same as the initial unit.
    if (changed(kHueShiftSlot))
        hueUnit_ = powerOfTwo(block[0]) / 8192;
    if (changed(kSaturationSlot)) // of its six gains, the first stands for all
        saturation_ = item<std::uint16_t>(block, 0) * powerOfTwo(item<std::uint16_t>(block, 6)) / 8192;
    return true;
}

bool Isp::uploadShading(Bytes record)
{
    constexpr std::size_t kHeadBytes = 24;
    if (record.size() < kHeadBytes)
        return false;
    // Shading is switched off with unit gains. The black level is carried over, since it belongs
    // to the other record.
    if (item<std::uint32_t>(record, 0) == 0) {
        raw_ = {.black = raw_.black, .gains = {{1, 1, 1, 1}}};
        return true;
    }
    const auto width = item<std::uint32_t>(record, 3);
    const auto height = item<std::uint32_t>(record, 4);
    const float unit = 1 / powerOfTwo(item<std::uint32_t>(record, 5));
    const Bytes planes = record.subspan(kHeadBytes);
    // The product is taken in 64 bits and compared by division, so huge sides cannot wrap round
    // and pass. Nothing in raw_ is touched before this check.
    const std::uint64_t points = std::uint64_t{width} * height;
    if (points == 0 || points > planes.size() / (module::kChannelCount * sizeof(std::uint16_t)))
        return false;

    raw_.width = static_cast<int>(width);
    raw_.height = static_cast<int>(height);
    raw_.gains.resize(static_cast<std::size_t>(points));
    // The record holds a whole plane for each channel, one after another, while raw_ keeps the
    // channels of a grid point together. `next` therefore runs on across the planes.
    for (std::size_t channel = 0, next = 0; channel < module::kChannelCount; ++channel)
        for (Quad& gain : raw_.gains)
            gain[channel] = item<std::uint16_t>(planes, next++) * unit;
    return true;
}

std::vector<Rgb> Isp::developLinear(const Bayer& bayer) const
{
    std::vector<float> mosaic(bayer.pixels.size());
    for (int y = 0, pixel = 0; y < bayer.height; ++y)
        for (int x = 0; x < bayer.width; ++x, ++pixel) {
            const int channel = Bayer::channelAt(x, y);
            const float level = bayer.pixels[pixel] * (1.0f / module::kWhiteLevel) - raw_.black[channel];
            const float shading = raw_.gainAt(channel, (x + 0.5) / bayer.width, (y + 0.5) / bayer.height);
            // Clipped after the gains and before demosaicing, so that a blown highlight reaches
            // the same 1 in all channels and stays neutral. Values below black stay negative until
            // the final clip.
            mosaic[pixel] = std::min(level * shading * whiteBalance_[channel], 1.0f);
        }

    std::vector<Rgb> colours = demosaic(mosaic, bayer.width, bayer.height);
    for (Rgb& colour : colours) {
        const Rgb corrected = transform(colourCorrection_, colour);
        colour = {clip(corrected.r), clip(corrected.g), clip(corrected.b)};
    }
    return colours;
}

float Isp::applyGamma(int colour, float linear) const
{
    const std::vector<float>& curve = gamma_[colour];
    if (curve.empty())
        return srgbEncode(linear);
    const float place = linear * (kGammaEntries - 1);
    // The last segment is number 255, so that linear = 1 reads entries 255 and 256 with a fraction
    // of 1 and not an entry past the end.
    const int below = std::min(static_cast<int>(place), kGammaEntries - 2);
    return curve[below] + (curve[below + 1] - curve[below]) * (place - static_cast<float>(below));
}

Isp::Chroma Isp::adjust(Chroma chroma) const
{
    if (!hueSectors_.empty()) {
        const float* matrix = &hueSectors_[4 * hueSector(chroma.cb, chroma.cr)];
        chroma = {(matrix[0] * chroma.cb + matrix[1] * chroma.cr) * hueUnit_,
                  (matrix[2] * chroma.cb + matrix[3] * chroma.cr) * hueUnit_};
    }
    return {chroma.cb * saturation_, chroma.cr * saturation_};
}

Nv12 Isp::develop(const Bayer& bayer) const
{
    const std::vector<Rgb> colours = developLinear(bayer);
    Nv12 image(bayer.width, bayer.height);
    for (int top = 0; top < image.height; top += 2)
        for (int left = 0; left < image.width; left += 2) {
            Chroma mean;
            // The corners run from top left to bottom right, row by row. Luma is written for each,
            // while gamma and the matrix come before the chroma mean, which takes a quarter from
            // each.
            for (int corner = 0; corner < 4; ++corner) {
                const int pixel = (top + corner / 2) * image.width + left + corner % 2;
                const Rgb linear = colours[pixel];
                const auto [luma, cb, cr] =
                    transform(toYcbcr_, {applyGamma(0, linear.r), applyGamma(1, linear.g), applyGamma(2, linear.b)});
                image.bytes[pixel] = toByte(luma);
                mean = {mean.cb + cb / 4, mean.cr + cr / 4};
            }
            const Chroma chroma = adjust(mean);
            image.bytes[image.chromaOffset(left, top)] = toByte(chroma.cb, 128);
            image.bytes[image.chromaOffset(left, top) + 1] = toByte(chroma.cr, 128);
        }
    return image;
}

} // namespace sim
