#include "aiq/awb/skin_tone.h"

#include "aiq/awb/grid_sample.h"
#include "aiq/awb/notes.h"
#include "aiq/statistics/statistics_handler.h"

namespace qv::aiq::awb {
namespace {

constexpr std::uint16_t kKeepsSkinPoints = 1; // in the flags that open the record's extension
constexpr float kMinChannel = 0.1F;
constexpr Point kNoSkin{-1000, -1000};

} // namespace

SkinTone::SkinTone(const Tuning& tuning, const Record* record, tuning::Makernote makernote)
    : tuning_(tuning), makernote_(makernote)
{
    if (record && (!record->extension || (record->extension->front() & kKeepsSkinPoints)))
        acceptable_ = hullOf(record->skinPoints);
}

Point SkinTone::correct(const FrameStatistics& frame, const Point& white) const
{
    const std::optional<Point> skin = acceptable_.valid() ? skinColor(frame) : std::nullopt;
    if (const auto corrected = skin ? whiteForSkin(frame, white, *skin) : std::nullopt)
        return *corrected;
    // Also when the face's row has no usable cell: its mean would be 0 / 0, and a record of NaN says nothing.
    notePoint(makernote_, note::kSkinColor, kNoSkin);
    return white;
}

/// The mean over the middle half of the face's middle row, as far as that lies in the frame.
std::optional<Point> SkinTone::skinColor(const FrameStatistics& frame) const
{
    const ColorGrid* grid = frame.colorGrid();
    if (!grid || frame.faces().empty())
        return std::nullopt;
    const qv_face_record& face = frame.faces().front();
    const std::int64_t width = std::int64_t{face.right} - face.left;
    const std::int64_t height = std::int64_t{face.bottom} - face.top;
    const int y = cellAt(face.top + height / 2, grid->height);
    const int left = cellAt(face.left + width / 4, grid->width);
    // A box beyond the frame would index cells that are not there; only its part inside the grid is read.
    if (y < 0 || y >= grid->height || left >= grid->width)
        return std::nullopt;
    const int right = std::min(std::max(cellAt(face.left + 3 * width / 4, grid->width), left + 2), grid->width);

    const int darkLevel = darkLevelOf(frame, tuning_);
    WeightedMean skin;
    for (int x = std::max(left, 0); x < right; ++x) {
        const Levels cell = Levels::of(grid->at(x, y));
        if (grid->at(x, y).saturation < tuning_.maxSaturation && cell.lowest() > darkLevel)
            skin.add(cell.ratios(), 1);
    }
    return skin.weight() > 0 ? std::optional(skin.mean()) : std::nullopt;
}

std::optional<Point> SkinTone::whiteForSkin(const FrameStatistics& frame, const Point& white, const Point& skin) const
{
    const ColorCalibration& colors = frame.handler().colors();
    const std::uint32_t cct = colors.cctOf(white.x, white.y);
    const LightMatrices matrices = colors.matricesForCct(cct);
    if (cct == 0 || matrices.statistics.front() == 0 || !isPossibleColor(white))
        return std::nullopt;

    const Point shown = transform(matrices.statistics, balanced(skin, white)).atLeast(kMinChannel).ratios();
    const chroma::Clamped nearest = acceptable_.clamp(shown);
    Point corrected = white;
    if (!nearest.inside) {
        const Point wanted = mix(nearest.point, strengthAt(nearest.distance), shown);
        corrected = balanced(skin, transform(matrices.inverse, wanted).ratios());
    }
    // A matrix that sends the skin to a zero or negative channel gives no white point at all, which would then be
    // smoothed into the next second of frames; such a frame keeps its uncorrected white point.
    if (!isPossibleColor(corrected))
        return std::nullopt;

    notePoint(makernote_, note::kSkinColor, shown);
    notePoint(makernote_, note::kNearestSkinColor, nearest.point);
    notePoint(makernote_, note::kWhiteBeforeSkin, white);
    notePoint(makernote_, note::kWhiteAfterSkin, corrected);
    return corrected;
}

float SkinTone::strengthAt(float distance) const
{
    static constexpr Tuning kDefaults;
    const Tuning& limits = tuning_.skinCorrectedDistance <= tuning_.skinIgnoredDistance ? tuning_ : kDefaults;
    return rampDown(distance, limits.skinCorrectedDistance, limits.skinIgnoredDistance);
}

} // namespace qv::aiq::awb
