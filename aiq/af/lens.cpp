#include "aiq/af/lens.h"

namespace qv::aiq::af {
namespace {

constexpr std::uint32_t kNearestModelledMm = 65;
constexpr std::uint32_t kFarthestModelledMm = 3000;

struct CalibrationPoint {
    Position position;
    int distanceMm;
};

/// `position` lies above `distant` and not above `close`, so the two differ.
std::uint32_t interpolate(Position position, CalibrationPoint distant, CalibrationPoint close)
{
    const int beyondClose =
        (close.position - position) * (distant.distanceMm - close.distanceMm) / (close.position - distant.position);
    return static_cast<std::uint32_t>(close.distanceMm + beyondClose);
}

Position positionFromExtension(const LensTable& lens, const Optics& optics, std::int64_t extensionUm)
{
    const int calibratedUm = optics.extensionAt100mmUm - optics.extensionAt1200mmUm;
    if (calibratedUm == 0)
        return lens.infinity;
    const std::int64_t travel = (lens.at100mm - lens.at1200mm) * extensionUm / calibratedUm;
    // A distance closer than the lens can focus would otherwise send it beyond its usable travel.
    return std::min(boundedPosition(lens.infinity + travel), lens.macroEnd);
}

} // namespace

float LensTable::positionWeight(Position position, float lossAtMacro) const
{
    if (macroEnd <= infinity)
        return 1;
    const float share = static_cast<float>(std::max(position - infinity, 0)) / static_cast<float>(macroEnd - infinity);
    return 1 - lossAtMacro * std::min(share, 1.0f);
}

std::uint32_t distanceFromPosition(const LensTable& lens, Position position)
{
    const std::array<CalibrationPoint, 8> points{{{lens.infinity, kInfinityMm},
                                                  {lens.at2800mm, 2800},
                                                  {lens.at1200mm, 1200},
                                                  {lens.at950mm, 950},
                                                  {lens.at500mm, 500},
                                                  {lens.at300mm, 300},
                                                  {lens.at100mm, 100},
                                                  {lens.at85mm, 85}}};
    if (position <= lens.infinity)
        return kInfinityMm;
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (position <= points[i].position)
            return interpolate(position, points[i - 1], points[i]);
    }
    return static_cast<std::uint32_t>(points.back().distanceMm);
}

Position positionFromDistance(const LensTable& lens, const Optics& optics, std::uint32_t objectDistanceMm)
{
    if (objectDistanceMm < kNearestModelledMm)
        return lens.macroEnd;
    if (objectDistanceMm >= kFarthestModelledMm)
        return lens.infinity;

    const std::int64_t focalLengthUm = optics.focalLengthUm;
    const std::int64_t beyondFocalPointIn100Um = (objectDistanceMm * 1000 - focalLengthUm) / 100;
    // Less than a tenth of a millimetre beyond the focal point the thin lens gives no image, and the division would be
    // by 0 or less.
    if (beyondFocalPointIn100Um <= 0)
        return lens.macroEnd;
    const std::int64_t imageDistanceUm = focalLengthUm * 10 * objectDistanceMm / beyondFocalPointIn100Um;
    return positionFromExtension(lens, optics, imageDistanceUm - focalLengthUm);
}

Position positionFromImageDistance(const LensTable& lens, const Optics& optics, std::uint32_t imageDistanceUm)
{
    if (imageDistanceUm <= optics.focalLengthUm)
        return lens.infinity;
    return positionFromExtension(lens, optics, imageDistanceUm - optics.focalLengthUm);
}

} // namespace qv::aiq::af
