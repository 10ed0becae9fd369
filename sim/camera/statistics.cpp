/*
 * Works out what the ISP's statistics would hold for a frame, from a scene, a light and a
 * correction. The slow part is cached in cells_: updateCells() redoes only the stages whose inputs
 * changed, in the order scene, ambient light, flash, gains, since both lights build on the colours
 * that lookAt() stores. exposeRow() then scales each cell by the frame's exposure, adds noise,
 * clips, and writes the same result in the forms for the driver and the 3A library.
 */
#include "sim/camera/statistics.h"

#include <algorithm>
#include <cmath>

namespace sim {
namespace {

constexpr int kSamples = Statistics::kBlockSize * Statistics::kBlockSize;
constexpr float kFullSum = kSamples * ((1 << module::kSumDepth) - 1);
// Dropping twice kCellShift bits turns a sum into the mean of its samples; the rest brings that
// mean from kSumDepth bits to 8.
constexpr int kSumToByteShift = module::kSumDepth - 8 + 2 * module::kCellShift;

// One draw for the mean of each channel, and one for each of the two focus responses.
constexpr int kNormalsPerCell = module::kChannelCount + 2;
constexpr int kNoiseStarts = 8192;

// The focus filters' response to each sample, for a texture of 1 at full scale, and to the noise's deviation.
constexpr float kFocusGainA = 150;
constexpr float kFocusGainB = 90;
constexpr float kFocusNoiseGain = 100;
constexpr float kFocusWidthPositions = 20;

constexpr float kTextureSpread = 0.25f;
constexpr float kLeastSpread = 0.02f;
/// The contrast of a cell whose neighbouring points differ by all of their mean.
constexpr float kEdgeContrast = 8;

/// The points of the scene's map that stand for one cell along one axis.
struct Span {
    int first;
    int end;
    int step;
};

Span spanOf(double from, double to, int size)
{
    constexpr int kMostPoints = 8;
    const auto first = static_cast<int>(std::lround(from * size));
    // A cell finer than the map still gets one point, so the means never divide by zero.
    const int end = std::max(first + 1, static_cast<int>(std::lround(to * size)));
    // Rounds the step up to keep the work bounded: 20 points give a step of 3 and 7 visits, and no
    // span takes more than 8.
    return {first, end, (end - first + kMostPoints - 1) / kMostPoints};
}

/// The means over a cell's part of the scene.
struct Patch {
    Rgb colour;
    float brightestGreen = 0;
    float texture = 0;
    float edges = 0; ///< differences of green between neighbours
    float nearness = 0;
};

Patch average(const Scene& scene, Span across, Span down)
{
    Patch sum;
    float count = 0;
    for (int y = down.first; y < down.end; y += down.step)
        for (int x = across.first; x < across.end; x += across.step) {
            const Surface& surface = scene.nearest(x, y);
            const float green = surface.colour.g;
            sum.colour = sum.colour + surface.colour;
            sum.brightestGreen = std::max(sum.brightestGreen, green);
            sum.texture += surface.texture;
            sum.edges += std::abs(scene.nearest(x + across.step, y).colour.g - green) +
                         std::abs(scene.nearest(x, y + down.step).colour.g - green);
            // Averages 1 / distance, so near surfaces weigh more: halves at 500 and 1000 mm give
            // 0.0015, which is 667 mm and not 750. Distances must not be 0.
            sum.nearness += 1 / surface.distanceMm;
            ++count;
        }
    // Each point added two differences, to the right and below, hence twice the count.
    return {sum.colour * (1 / count), sum.brightestGreen, sum.texture / count, sum.edges / (2 * count),
            sum.nearness / count};
}

/// The share of a cell's samples that stay below full scale, when they are spread evenly about their mean.
float unclippedShare(float mean, float spread)
{
    if (mean * (1 + spread) <= 1)
        return 1;
    // The samples run evenly from mean * (1 - spread) to mean * (1 + spread), and this is the part
    // of that range below 1. A mean of 1.25 with a spread of 0.5 gives (0.8 - 0.5) / 1 = 0.3. The
    // spread must be above 0, which lookAt() ensures.
    return std::max(0.0f, (1 / mean - (1 - spread)) / (2 * spread));
}

double centre(int index, int count)
{
    return (index + 0.5) / count;
}

} // namespace

double Statistics::mean(int byte, const Area& area) const
{
    long sum = 0;
    int count = 0;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            const double x = centre(column, width);
            const double y = centre(row, height);
            // The right and bottom edges are exclusive, so a centre on the border of two adjoining
            // areas counts in one of them.
            if (x < area.left || x >= area.right || y < area.top || y >= area.bottom)
                continue;
            sum += colour[(row * width + column) * kColourCellBytes + byte];
            ++count;
        }
    return count > 0 ? static_cast<double>(sum) / count : 0;
}

StatisticsEngine::StatisticsEngine(std::uint64_t seed) : random_(seed) {}

// The result refers to the engine's own buffers, which the next call overwrites. Changes inside
// the scene are not noticed here: after editing it or passing another one, call sceneChanged()
// first, or the old surfaces stay in use.
const Statistics& StatisticsEngine::measure(const Scene& scene, const Frame& frame, const RawCorrection& correction,
                                            Noise noise, int width, int height)
{
    if (width != statistics_.width || height != statistics_.height)
        resize(width, height);
    updateCells(scene, frame, correction);
    // Each row draws one number from random_, so the noise that a seed gives depends on the order
    // of rows and calls.
    for (int row = 0; row < height; ++row)
        exposeRow(frame, correction.black, noise, row);
    return statistics_;
}

void StatisticsEngine::resize(int width, int height)
{
    const std::size_t count = static_cast<std::size_t>(width) * height;
    statistics_.width = width;
    statistics_.height = height;
    statistics_.cells.resize(count);
    statistics_.colour.resize(count * Statistics::kColourCellBytes);
    statistics_.focusA.resize(count);
    statistics_.focusB.resize(count);
    cells_.assign(count, {});
    // Room for a whole row from the last possible start. The pool only grows, so going back to a
    // smaller grid draws nothing new.
    while (static_cast<int>(normals_.size()) < kNoiseStarts + width * kNormalsPerCell)
        normals_.push_back(random_.normal());
    // The cells were just cleared. Forgetting the view is enough to renew the colours and both
    // lights, but the gains hang on the correction alone and need their own reset.
    sceneView_.reset();
    correction_.reset();
}

void StatisticsEngine::updateCells(const Scene& scene, const Frame& frame, const RawCorrection& correction)
{
    // An empty optional differs from any value, so a reset always leads to new work. Vignetting
    // counts here because it is part of both light responses.
    if (sceneView_ != frame.view || vignetting_ != frame.lens.vignetting) {
        lookAt(scene, frame.view);
        sceneView_ = frame.view;
        vignetting_ = frame.lens.vignetting;
        ambientKelvin_.reset();
        hasFlash_ = false;
    }
    if (ambientKelvin_ != frame.light.kelvin || ambientAsSeen_ != frame.light.sceneAsSeen) {
        illuminate(frame, frame.light.kelvin, &Cell::ambient);
        ambientKelvin_ = frame.light.kelvin;
        ambientAsSeen_ = frame.light.sceneAsSeen;
    }
    // The flash has a fixed colour temperature, so its response is worked out at the first frame
    // that uses it and kept until the view or the vignetting changes.
    if (frame.flash != Flash::Off && !hasFlash_) {
        illuminate(frame, module::kFlashKelvin, &Cell::flash);
        hasFlash_ = true;
    }
    if (correction_ != correction) {
        Cell* cell = cells_.data();
        for (int row = 0; row < statistics_.height; ++row)
            for (int column = 0; column < statistics_.width; ++column, ++cell)
                for (int channel = 0; channel < module::kChannelCount; ++channel)
                    cell->gain[channel] =
                        correction.gainAt(channel, centre(column, statistics_.width), centre(row, statistics_.height));
        correction_ = correction;
    }
}

void StatisticsEngine::lookAt(const Scene& scene, const View& view)
{
    const auto sceneX = [&](double column) { return view.sensorX(column / statistics_.width) + view.shiftX; };
    const auto sceneY = [&](double row) { return view.sensorY(row / statistics_.height) + view.shiftY; };
    Cell* cell = cells_.data();
    for (int row = 0; row < statistics_.height; ++row) {
        const Span down = spanOf(sceneY(row), sceneY(row + 1), scene.height());
        for (int column = 0; column < statistics_.width; ++column, ++cell) {
            const Patch patch = average(scene, spanOf(sceneX(column), sceneX(column + 1), scene.width()), down);
            // Keeps the divisions below finite on a black patch.
            const float green = std::max(patch.colour.g, 1e-4f);
            // The brightest point shows how far the samples reach above their mean. A mean of 0.4,
            // a peak of 0.5 and a texture of 1 give 0.25 + 0.25 = 0.5.
            const float spread = patch.brightestGreen / green - 1 + kTextureSpread * patch.texture;
            cell->colour = patch.colour;
            cell->spread = std::clamp(spread, kLeastSpread, 1.0f);
            cell->contrast = patch.texture + kEdgeContrast * std::min(patch.edges / green, 1.0f);
            cell->sharpPosition = static_cast<float>(module::focusPosition(1 / patch.nearness));
            cell->flashFalloff = flashFalloff(1 / patch.nearness);
        }
    }
}

void StatisticsEngine::illuminate(const Frame& frame, double kelvin, Quad Cell::*response)
{
    constexpr ColourMatrix kAsSeen{1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Colours marked as seen already are sensor responses, so the ambient light leaves them alone.
    // The flash still goes through its own matrix.
    const bool asSeen = frame.light.sceneAsSeen && response == &Cell::ambient;
    const ColourMatrix toSensor = asSeen ? kAsSeen : surfaceToSensor(kelvin);
    Cell* cell = cells_.data();
    for (int row = 0; row < statistics_.height; ++row)
        for (int column = 0; column < statistics_.width; ++column, ++cell) {
            const Rgb seen = transform(toSensor, cell->colour);
            const Quad passed =
                lensTransmission(frame, kelvin, centre(column, statistics_.width), centre(row, statistics_.height));
            // Reorders red, green and blue to Gr, R, B, Gb. Both greens share a colour, but each
            // has its own lens transmission.
            cell->*response = {seen.g * passed[0], seen.r * passed[1], seen.b * passed[2], seen.g * passed[3]};
        }
}

void StatisticsEngine::exposeRow(const Frame& frame, const Quad& black, Noise noise, int row)
{
    const float ambient = frame.ambientSignal(centre(row, statistics_.height));
    const float flash = frame.flashSignal();
    const float shotNoise = frame.shotNoise();
    const float readNoise = frame.readNoise();
    const auto lensPosition = static_cast<float>(frame.lens.focusPosition());
    const float* normal = &normals_[random_.integer(0, kNoiseStarts - 1)];
    Quad offset{};
    // What remains when the correction removes a different black level from the sensor's: 0 when
    // they agree, positive when it removes too little. The gain then multiplies it along with the
    // signal.
    for (int channel = 0; channel < module::kChannelCount; ++channel)
        offset[channel] = kBlackShare - black[channel];

    const int first = row * statistics_.width;
    for (int i = first; i < first + statistics_.width; ++i, normal += kNormalsPerCell) {
        const Cell& cell = cells_[i];
        Quad signal{};
        for (int channel = 0; channel < module::kChannelCount; ++channel)
            signal[channel] = cell.ambient[channel] * ambient + cell.flash[channel] * (flash * cell.flashFalloff);
        // Noise stops growing at full scale, and the square root never sees a negative signal.
        const float green = std::clamp(signal[module::kGreenRed], 0.0f, 1.0f);
        const float sigma = std::sqrt(green * shotNoise + readNoise);
        // The mean of kBlockSize x kBlockSize independent samples has a deviation kBlockSize times
        // smaller than one sample's.
        const float sigmaOfMean = sigma * (noise.sensor / Statistics::kBlockSize);

        RawCell raw;
        for (int channel = 0; channel < module::kChannelCount; ++channel) {
            // Clips before the gain, as the sensor does, and scales to the range above black. With
            // the default correction the stretch cancels that factor, so a full signal ends at
            // level 1.
            const float sensed = std::min(signal[channel] + sigmaOfMean * normal[channel], 1.0f) * (1 - kBlackShare);
            const float level = std::min(std::max((sensed + offset[channel]) * cell.gain[channel], 0.0f), 1.0f);
            raw.sums[channel] = static_cast<std::int32_t>(level * kFullSum);
        }
        // The strongest channel decides, before noise: a quad counts as clipped as soon as one of
        // its colours is.
        const float unclipped = unclippedShare(std::max({signal[0], signal[1], signal[2]}), cell.spread);
        raw.unclippedCount = static_cast<std::int32_t>(unclipped * kSamples);

        // Blur weakens edges in proportion to its size, and fine detail with its square. Noise stays.
        const float defocus = (lensPosition - cell.sharpPosition) * (1 / kFocusWidthPositions);
        // Filter A falls with the root of this and B with this itself. With 20 positions to a unit
        // of defocus, B is halved at 20 and A at 20 * sqrt(3), about 35.
        const float fine = 1 / (1 + defocus * defocus);
        const float detail = green * cell.contrast * unclipped;
        const float floor = kFocusNoiseGain * sigma;
        const float scale = kSamples * cell.gain[module::kGreenRed];
        // The floor is added after the blur, so a blank wall or a lens far out of focus still
        // gives a response.
        const auto response = [&](float sharp, float draw) {
            return static_cast<std::int32_t>(std::max(0.0f, scale * (floor + sharp) * (1 + noise.focus * draw)));
        };
        raw.focusA = statistics_.focusA[i] = response(kFocusGainA * detail * std::sqrt(fine), normal[4]);
        raw.focusB = statistics_.focusB[i] = response(kFocusGainB * detail * fine, normal[5]);
        statistics_.cells[i] = raw;

        std::uint8_t* bytes = &statistics_.colour[static_cast<std::size_t>(i) * Statistics::kColourCellBytes];
        // Half a step is added to round to nearest. A full sum can then reach 256, which would
        // wrap to 0 in a byte without the limit.
        for (int channel = 0; channel < module::kChannelCount; ++channel)
            bytes[channel] = std::min((raw.sums[channel] + (1u << (kSumToByteShift - 1))) >> kSumToByteShift, 255u);
        bytes[module::kChannelCount] = (kSamples - raw.unclippedCount) * 255 / kSamples;
    }
}

} // namespace sim
