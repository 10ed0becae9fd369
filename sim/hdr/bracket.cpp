/*
 * Renders synthetic exposures of a procedural scene, and measures how well an estimated motion or
 * image matches. motionOf is the single definition of the camera's movement: renderShot inverts it
 * to find the scene point behind each pixel, and worstCornerError compares an estimate with it. A
 * scene point gets a sum of noise octaves, which indexes a tone curve computed once for each shot.
 * Positions are kept in fixed point throughout the pixel loop.
 */
#include "sim/hdr/bracket.h"

#include "sim/support/random.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sim {
namespace {

/// Smooth noise in -1..1 that repeats after 256 cells. All in integers: floating point is slow under emulation.
class Texture {
public:
    static constexpr int kOne = 256;

    Texture() : lattice_(256 * 256)
    {
        // The seed is fixed, so every shot sees the same scene whatever its own seed, which drives
        // just the noise.
        Random random(7);
        for (std::int16_t& value : lattice_)
            value = static_cast<std::int16_t>(random.integer(-kOne, kOne));
    }

    /// Positions are in 1/256 pixel; a cell is 2^octave pixels wide.
    int at(int x, int y, int octave) const
    {
        // The 37 cells per octave keep the octaves from sharing lattice values at the origin. In
        // octave 3, x = 5120 is pixel 20: column 5120 >> 11 = 2, plus 111, and a share of 640 &
        // 255 = 128, half way through the cell.
        const int column = (x >> (8 + octave)) + 37 * octave;
        const int row = y >> (8 + octave);
        const int shareX = eased(x >> octave & 255);
        const auto along = [&](int line) {
            const std::int16_t* values = &lattice_[(line & 255) * 256];
            return values[column & 255] * (256 - shareX) + values[(column + 1) & 255] * shareX;
        };
        const int shareY = eased(y >> octave & 255);
        // Both shares are in 1/256, so their product carries 16 extra bits; the result stays
        // within -256..256.
        return (along(row) * (256 - shareY) + along(row + 1) * shareY) >> 16;
    }

private:
    // The curve 3s^2 - 2s^3 in 1/256, flat at both ends so that cells join without creases. A
    // share of 64 becomes 4096 * 640 >> 16 = 40.
    static int eased(int share) { return share * share * (768 - 2 * share) >> 16; }

    std::vector<std::int16_t> lattice_;
};

constexpr int kOctaves[] = {3, 4, 5, 7};
constexpr int kDarkest = -Texture::kOne * static_cast<int>(std::size(kOctaves));

/// The luma for each sum of the octaves, from kDarkest up. Each octave spans 1.5 stops either way.
std::vector<float> toneCurve(double exposure)
{
    std::vector<float> levels;
    for (int sum = kDarkest; sum <= -kDarkest; ++sum) {
        // A sum of 0 at exposure 1 is light 0.18, which gamma 2.2 turns into a luma of about 117.
        // Values above 255 are kept here and limited after the noise is added.
        const double light = 0.18 * exposure * std::exp2(1.5 * sum / Texture::kOne);
        levels.push_back(static_cast<float>(255 * std::pow(light, 1 / 2.2)));
    }
    return levels;
}

/// A quarter of the width and two fifths of the height, off the centre.
bool isInPatch(int x, int y, int width, int height)
{
    // Multiplied out to avoid rounding: for a width of 640 these are columns 80 to 239.
    return 8 * x >= width && 8 * x < 3 * width && 5 * y >= height && 5 * y < 3 * height;
}

} // namespace

std::array<double, 9> motionOf(const Shot& shot, int width, int height)
{
    const double cosine = std::cos(shot.degrees * std::numbers::pi / 180);
    const double sine = std::sin(shot.degrees * std::numbers::pi / 180);
    const double centreX = (width - 1) / 2.0;
    const double centreY = (height - 1) / 2.0;
    // The offset is centre + shift - rotation * centre, so the frame's centre lands exactly on
    // centre + shift.
    const double offsetX = centreX + shot.shiftX - cosine * centreX + sine * centreY;
    const double offsetY = centreY + shot.shiftY - sine * centreX - cosine * centreY;
    return {cosine, -sine, offsetX, sine, cosine, offsetY, 0, 0, 1};
}

std::vector<std::uint8_t> renderShot(const Shot& shot, int width, int height)
{
    static const Texture texture;
    const std::vector<float> tones = toneCurve(shot.exposure);
    const auto motion = motionOf(shot, width, height);
    // 24 fractional bits: the shift by 16 below leaves 1/256 pixel, and multiplying the step by x
    // does not let rounding errors add up.
    const auto fixed = [](double pixels) { return std::llround(pixels * (1 << 24)); };
    const std::int64_t stepX = fixed(motion[0]);
    const std::int64_t stepY = fixed(motion[1]);
    Random random(shot.seed);
    // The sky brightens smoothly towards the horizon, from a stop below the scene's middle to its middle.
    const auto horizon = static_cast<int>(std::lround(shot.sky * height * 256));

    std::vector<std::uint8_t> image(static_cast<std::size_t>(width) * height * 3 / 2);
    for (int y = 0; y < height; ++y) {
        // The inverse of a rotation is its transpose.
        const std::int64_t startX = fixed(motion[3] * (y - motion[5]) - motion[0] * motion[2]);
        const std::int64_t startY = fixed(motion[4] * (y - motion[5]) - motion[1] * motion[2]);
        for (int x = 0; x < width; ++x) {
            auto sceneX = static_cast<int>((startX + x * stepX) >> 16);
            auto sceneY = static_cast<int>((startY + x * stepY) >> 16);
            if (isInPatch(sceneX >> 8, sceneY >> 8, width, height)) {
                // Looking the scene up further left and above makes the content appear further
                // right and down.
                sceneX -= shot.patchShift * 256;
                sceneY -= shot.patchShift * 256;
            }
            int sum = 0;
            for (const int octave : kOctaves)
                sum += texture.at(sceneX, sceneY, octave);
            if (horizon > 0 && sceneY < horizon) {
                // A stop is two thirds of an octave's reach.
                const std::int64_t above = horizon - std::max(sceneY, 0);
                // Replaces the texture. At the top, above equals horizon and the sum is -170, or
                // 1.5 * -170 / 256, about one stop down; it rises to 0 at the horizon.
                sum = -static_cast<int>(above * 2 * Texture::kOne / (3 * horizon));
            }
            const float level = tones[sum - kDarkest] + (shot.noise > 0 ? random.normal(shot.noise) : 0) + 0.5F;
            image[y * width + x] = static_cast<std::uint8_t>(std::clamp(level, 0.0F, 255.0F));
            if (x % 2 == 0 && y % 2 == 0) {
                std::uint8_t* chroma = &image[(height + y / 2) * width + x];
                // Texture / 8 keeps chroma within 32 of neutral. Swapped coordinates and another
                // octave make the two channels differ.
                chroma[0] = static_cast<std::uint8_t>(128 + texture.at(sceneX, sceneY, 6) / 8);
                chroma[1] = static_cast<std::uint8_t>(128 + texture.at(sceneY, sceneX, 5) / 8);
            }
        }
    }
    return image;
}

double worstCornerError(const std::array<double, 9>& motion, const Shot& shot, int width, int height)
{
    const auto truth = motionOf(shot, width, height);
    double worst = 0;
    for (const int y : {0, height - 1}) {
        for (const int x : {0, width - 1}) {
            const auto place = [x, y](const std::array<double, 9>& matrix, int row) {
                return (matrix[3 * row] * x + matrix[3 * row + 1] * y + matrix[3 * row + 2]) /
                       (matrix[6] * x + matrix[7] * y + matrix[8]);
            };
            const double error = std::hypot(place(motion, 0) - place(truth, 0), place(motion, 1) - place(truth, 1));
            // std::max(worst, NaN) would return worst and hide a broken matrix. Once worst is NaN
            // it stays so, as comparisons with it are false.
            worst = std::isnan(error) ? error : std::max(worst, error);
        }
    }
    return worst;
}

double meanDifference(const std::vector<std::uint8_t>& first, const std::vector<std::uint8_t>& second)
{
    // A shorter second block makes at() throw; two empty ones give 0 / 0, a NaN.
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < first.size(); ++i)
        sum += std::abs(first[i] - second.at(i));
    return static_cast<double>(sum) / static_cast<double>(first.size());
}

} // namespace sim
