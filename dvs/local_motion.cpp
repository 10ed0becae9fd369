/*
 * Turns the ISP's statistics into one motion and one weight per area. takeStatistics scales and
 * packs the planes, sumAreaPhases averages them into a phase per area, and compareWithLastFrame
 * multiplies it by the conjugate of the previous one to get the turn. subtractInertia rotates the
 * predicted motion out of that turn, and measure converts what is left to motion. Each step
 * overwrites fields of the shared samples that the next one reads, so the order matters.
 */
#include "dvs/local_motion.h"

#include "dvs/fixed_point.h"

#include <numbers>
#include <utility>

namespace qv::dvs {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// 120 degrees, a third of a wave length.
constexpr float kLargestTrustedTurn = 2 * kPi / 3;

// Complex product: the angles add and the magnitudes multiply.
Phasor operator*(Phasor a, Phasor b)
{
    return {a.real * b.real - a.imaginary * b.imaginary, a.real * b.imaginary + a.imaginary * b.real};
}

// Negates the angle, so that multiplying by the result subtracts it.
Phasor conjugate(Phasor phasor)
{
    return {phasor.real, -phasor.imaginary};
}

float roughMagnitude(Phasor phasor)
{
    const float real = std::abs(phasor.real);
    const float imaginary = std::abs(phasor.imaginary);
    return std::max(real, imaginary) + 0.5f * std::min(real, imaginary);
}

// Makes a value fit to divide by and keeps its sign. Zero becomes positive.
float awayFromZero(float value)
{
    if (std::abs(value) >= kTiny)
        return value;
    return value < 0 ? -kTiny : kTiny;
}

/// Exact at the multiples of 45 degrees, and within 4.1 degrees between them.
float roughAngle(Phasor phasor)
{
    const float difference = awayFromZero(phasor.real - phasor.imaginary);
    const float sum = awayFromZero(phasor.real + phasor.imaginary);
    // Each half plane divides by whichever of the two cannot vanish there except at the origin.
    // (0, 1) gives 1 + 1 = 2 eighths of a turn, which is 90 degrees, and (0, 0) gives 1 - 1 = 0.
    if (phasor.real >= 0)
        return kPi / 4 * (phasor.imaginary >= 0 ? 1 - difference / sum : sum / difference - 1);
    return kPi / 4 * (phasor.imaginary >= 0 ? sum / difference + 3 : -3 - difference / sum);
}

// Drops the padding between rows. `packed` moves on through all planes, so they end up back to
// back.
void convert(const qv_dvs2_response_planes& planes, std::size_t rowStride, Extent cells, float* packed)
{
    for (const std::int32_t* plane : inPlaneOrder(planes)) {
        for (int row = 0; row < cells.rows; ++row) {
            const std::int32_t* values = plane + row * rowStride;
            packed = std::transform(values, values + cells.columns, packed,
                                    [](std::int32_t value) { return static_cast<float>(value) * kStatisticsUnit; });
        }
    }
}

} // namespace

LocalMotion::LocalMotion(const MeasurementGrid& grid)
    : grid_(grid), horizontal_(kPlanes * grid.cells.count()), vertical_(horizontal_.size()), samples_(grid.areas.size())
{
}

bool LocalMotion::takeStatistics(const qv_dvs2_stat_planes& statistics)
{
    // Only the configured grid is copied, and a smaller one is refused: the driver's own width and height may not
    // fit the buffers made at configuration.
    const qv_dvs2_grid_desc& offered = statistics.grid;
    // std::cmp_less compares correctly even if the two sides differ in signedness. The test comes
    // before both copies, so a refusal leaves the earlier statistics whole.
    if (std::cmp_less(std::min(offered.width, offered.row_stride), grid_.cells.columns) ||
        std::cmp_less(std::min(offered.height, offered.stored_rows), grid_.cells.rows))
        return false;
    convert(statistics.horizontal, offered.row_stride, grid_.cells, horizontal_.data());
    convert(statistics.vertical, offered.row_stride, grid_.cells, vertical_.data());
    return true;
}

float LocalMotion::meanOver(const Area& area, Plane plane) const
{
    const int step = grid_.gridPerArea;
    // An area is two steps long in its own direction, but neighbours start one step apart and so
    // overlap by half. With a step of 4, columns 0 and 1 cover the cells 0 to 7 and 4 to 11.
    const Extent size = area.direction == Direction::Horizontal ? Extent{2 * step, step} : Extent{step, 2 * step};
    const float* cells = statistics(area.direction) + plane * grid_.cells.count();
    float sum = 0;
    for (int row = 0; row < size.rows; ++row) {
        const float* first = cells + (area.row * step + row) * grid_.cells.columns + area.column * step;
        sum = std::accumulate(first, first + size.columns, sum);
    }
    return sum * grid_.inverseCellsPerArea();
}

void LocalMotion::sumAreaPhases()
{
    for (std::size_t index = 0; index < samples_.size(); ++index) {
        const Area& area = grid_.areas[index];
        // The area's centre, counted in steps: column 0 covers steps 0 and 1 and has centre 1, so
        // it reads the odd planes, and column 1 reads the even ones.
        const int centre = 1 + (area.direction == Direction::Horizontal ? area.column : area.row);
        samples_[index].phase = centre % 2 == 0 ? Phasor{meanOver(area, kEvenCosine), meanOver(area, kEvenSine)}
                                                : Phasor{meanOver(area, kOddCosine), meanOver(area, kOddSine)};
    }
}

void LocalMotion::compareWithLastFrame()
{
    for (Sample& sample : samples_) {
        // Without a last frame the phase meets its own conjugate: the imaginary part cancels and
        // the turn is 0 degrees, so no motion is seen.
        sample.turn = sample.phase * conjugate(hasLastFrame_ ? sample.previousPhase : sample.phase);
        // Replaced only after use. A second call in the same frame would compare the phase with
        // itself.
        sample.previousPhase = sample.phase;
    }
    hasLastFrame_ = true;
}

void LocalMotion::subtractInertia(const PerAxis& lastMotion, std::span<const PerAxis> responses)
{
    // One wave length of motion is a full turn.
    const float radiansPerUnit = 2 * kPi * grid_.unitLength / grid_.waveLength;
    for (std::size_t index = 0; index < samples_.size(); ++index) {
        Sample& sample = samples_[index];
        sample.predictedMotion = dot(lastMotion, responses[index]);
        // Whole turns cancel by themselves, so a prediction of several wave lengths still works as
        // long as the change beyond it is small. `responses` needs an entry for each sample.
        const float angle = -radiansPerUnit * sample.predictedMotion;
        sample.turn = sample.turn * Phasor{std::cos(angle), std::sin(angle)};
    }
}

void LocalMotion::measure()
{
    const float unitsPerRadian = grid_.waveLength / (2 * kPi * grid_.unitLength);
    for (Sample& sample : samples_) {
        const float angle = roughAngle(sample.turn);
        // A larger turn may as well be a smaller one the other way, so it gets no say. The turn's
        // magnitude is a product of two phases' magnitudes, and the root brings it back to the
        // scale of one.
        sample.weight = std::abs(angle) <= kLargestTrustedTurn ? std::sqrt(roughMagnitude(sample.turn)) : 0;
        sample.motion = angle * unitsPerRadian;
    }
}

} // namespace qv::dvs
