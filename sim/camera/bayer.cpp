/*
 * Turns a scene into the raw codes of one frame. project() gives each pixel a colour and a
 * distance, defocus() blurs the colours in place by those distances, and renderBayer() lights,
 * shades, adds noise to and quantises a single Bayer channel per pixel. The blur has to come
 * before the mosaic, because neighbouring pixels then hold different channels. The distances are
 * used again for the flash.
 */
#include "sim/camera/bayer.h"

#include <algorithm>
#include <cmath>

namespace sim {
namespace {

/// The scene as the lens projects it, a point for each pixel.
struct Projection {
    std::vector<Rgb> colours;
    std::vector<float> distancesMm;
};

/// Grain that is fixed to the scene, from -1 to 1.
float grain(double x, double y)
{
    constexpr double kGrainsAcross = 320;
    // The cast goes through int because a shifted view can make x negative, and a negative double
    // has no defined conversion to unsigned.
    const auto column = static_cast<std::uint32_t>(static_cast<int>(x * kGrainsAcross));
    const auto row = static_cast<std::uint32_t>(static_cast<int>(y * kGrainsAcross * module::kHeight / module::kWidth));
    return static_cast<float>(Random(std::uint64_t{row} << 32 | column).uniform(-1, 1));
}

Projection project(const Scene& scene, const View& view, int width, int height)
{
    constexpr float kGrainDepth = 0.25f;
    // A map much finer than the picture is sampled several times a pixel.
    const int taps = std::clamp(static_cast<int>(scene.width() * view.crop.width() / width + 0.5), 1, 3);
    const float tapWeight = 1 / static_cast<float>(taps * taps);
    const double stepX = view.crop.width() / (width * taps);
    const double stepY = view.crop.height() / (height * taps);

    const std::size_t count = static_cast<std::size_t>(width) * height;
    Projection projection{std::vector<Rgb>(count), std::vector<float>(count)};
    for (int row = 0; row < height * taps; ++row)
        for (int column = 0; column < width * taps; ++column) {
            const double x = view.crop.left + view.shiftX + (column + 0.5) * stepX;
            const double y = view.crop.top + view.shiftY + (row + 0.5) * stepY;
            const Surface surface = scene.sample(x, y);
            const float shade = surface.texture > 0 ? 1 + kGrainDepth * surface.texture * grain(x, y) : 1;
            // Integer division groups the taps: with 2 taps and a width of 80, row 3 and column 5
            // add to pixel 1 * 80 + 2 = 82.
            const int pixel = row / taps * width + column / taps;
            projection.colours[pixel] = projection.colours[pixel] + surface.colour * (shade * tapWeight);
            // Not averaged like the colour: the last tap's distance stands, so a pixel on an edge
            // takes that of one surface.
            projection.distancesMm[pixel] = surface.distanceMm;
        }
    return projection;
}

/// Averages each of `count` points, `stride` apart, over a box of its own width.
void blurLine(Rgb* points, const float* boxWidths, int count, int stride, std::vector<Rgb>& integral)
{
    // Entry i holds the sum of the first i points. The spare last entry is read with weight 0 when
    // a box ends at `count`.
    integral.assign(count + 2, {});
    for (int i = 0; i < count; ++i)
        integral[i + 1] = integral[i] + points[i * stride];
    const auto integralAt = [&](float place) {
        const int whole = static_cast<int>(place);
        const float part = place - static_cast<float>(whole);
        return integral[whole] * (1 - part) + integral[whole + 1] * part;
    };
    for (int i = 0; i < count; ++i) {
        const float half = boxWidths[i * stride] / 2;
        if (half <= 0.51f)
            continue;
        // The box is clipped to the line and the sum divided by what is left, so borders do not
        // darken. With i = 2 and half = 1.5 it runs from 1 to 4 and averages points 1 to 3.
        const float from = std::max(static_cast<float>(i) + 0.5f - half, 0.0f);
        const float to = std::min(static_cast<float>(i) + 0.5f + half, static_cast<float>(count));
        points[i * stride] = (integralAt(to) + integralAt(from) * -1) * (1 / (to - from));
    }
}

/// Two box blurs each way stand for the blur circle.
void defocus(Projection& projection, const Frame& frame, int width, int height, double binning)
{
    // Along one axis a disc of diameter d has variance d * d / 16 and two boxes of width w have w
    // * w / 6, equal at w = 0.61 d.
    constexpr double kBoxPerDiameter = 0.61; // gives the circle's variance
    const double lensPosition = frame.lens.focusPosition();
    std::vector<float> boxWidths;
    boxWidths.reserve(projection.distancesMm.size());
    for (const float distanceMm : projection.distancesMm) {
        const double diameter = (lensPosition - module::focusPosition(distanceMm)) * kBlurPixelsPerPosition / binning;
        const double box = kBoxPerDiameter * diameter;
        // Squaring drops the sign, so focus too near and too far blur alike. The 1 keeps a sharp
        // point's box one pixel wide.
        boxWidths.push_back(static_cast<float>(std::sqrt(1 + box * box)));
    }

    std::vector<Rgb> integral;
    for (int pass = 0; pass < 2; ++pass) {
        for (int start = 0; start < width * height; start += width)
            blurLine(&projection.colours[start], &boxWidths[start], width, 1, integral);
        for (int x = 0; x < width; ++x)
            blurLine(&projection.colours[x], &boxWidths[x], height, width, integral);
    }
}

/// How one light reaches the pixels.
class Illumination {
public:
    Illumination(const Frame& frame, double kelvin) : toSensor_(surfaceToSensor(kelvin))
    {
        for (int channel = 0; channel < module::kChannelCount && frame.lens.vignetting; ++channel)
            cornerLoss_[channel] = static_cast<float>(module::cornerGain(channel, kelvin) - 1);
    }

    float response(Rgb colour, int channel, float radiusSquared) const
    {
        // Where each channel's row starts in the flat matrix; both greens share the middle row.
        constexpr std::array<int, module::kChannelCount> kRowOfChannel{3, 0, 6, 3};
        const float* row = &toSensor_[kRowOfChannel[channel]];
        return (row[0] * colour.r + row[1] * colour.g + row[2] * colour.b) / (1 + cornerLoss_[channel] * radiusSquared);
    }

private:
    ColourMatrix toSensor_;
    Quad cornerLoss_{};
};

} // namespace

Bayer renderBayer(const Scene& scene, const Frame& frame, int width, int height, float noise, Random& random)
{
    const double binning = module::kWidth * frame.view.crop.width() / width;
    Projection projection = project(scene, frame.view, width, height);
    defocus(projection, frame, width, height, binning);

    const Illumination ambient(frame, frame.light.kelvin);
    const Illumination flash(frame, module::kFlashKelvin);
    const float flashSignal = frame.flashSignal();
    const float shotNoise = frame.shotNoise();
    const float readNoise = frame.readNoise();
    // Averaging 4 x 4 sensor pixels cuts the noise's deviation to a quarter. An enlarged picture,
    // with binning below 1, keeps the noise of single pixels.
    const float noiseScale = noise / static_cast<float>(std::max(binning, 1.0));

    Bayer bayer{width, height, std::vector<std::uint16_t>(projection.colours.size())};
    for (int y = 0, i = 0; y < height; ++y) {
        const float ambientSignal = frame.ambientSignal((y + 0.5) / height);
        const double sensorY = frame.view.sensorY((y + 0.5) / height);
        for (int x = 0; x < width; ++x, ++i) {
            const int channel = Bayer::channelAt(x, y);
            const auto radiusSquared =
                static_cast<float>(module::radiusSquared(frame.view.sensorX((x + 0.5) / width), sensorY));
            float signal = ambientSignal * ambient.response(projection.colours[i], channel, radiusSquared);
            if (flashSignal > 0)
                signal += flashSignal * flashFalloff(projection.distancesMm[i]) *
                          flash.response(projection.colours[i], channel, radiusSquared);
            // Noise comes after both lights are summed, since its variance depends on the total
            // signal.
            signal += random.normal(noiseScale * std::sqrt(std::max(signal, 0.0f) * shotNoise + readNoise));
            const float code = module::kBlackLevel + signal * (module::kWhiteLevel - module::kBlackLevel) + 0.5f;
            // The 0.5 makes the truncating cast round: signal 0.18 gives 237.12, stored as 237.
            // Clamping comes first, as the cast is undefined for values out of range.
            bayer.pixels[i] = static_cast<std::uint16_t>(std::clamp(code, 0.0f, float{module::kWhiteLevel}));
        }
    }
    return bayer;
}

} // namespace sim
