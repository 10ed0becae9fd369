/*
 * Turns fitted parameters into matrices and accumulates them into one model of the motion. After
 * start(), each step passes its parameters through incrementOf() and hands the result to
 * compose(), and moveToFinerLevel() rescales the model before the next level's steps.
 * frameOutline() runs the model backwards to find the overlap. In a product the right factor acts
 * on a position first, so the order of factors matters throughout.
 */
#include "ipf/registration/motion_model.h"

#include "kpl/quadrangle.h"
#include "kpl/small_matrix.h"

#include <cmath>

namespace qv::hdr {
namespace {

constexpr int kSide = 3;

using Corners = std::array<double, 8>;

Transform product(const Transform& left, const Transform& right)
{
    Transform result{};
    for (int row = 0; row < kSide; ++row) {
        for (int column = 0; column < kSide; ++column) {
            for (int k = 0; k < kSide; ++k)
                result[row * kSide + column] += left[row * kSide + k] * right[k * kSide + column];
        }
    }
    return result;
}

// mapped() divides by the depth, so scaling all nine elements moves no position. A last element of
// 0 leaves infinities or NaN, which compose() tests for.
Transform normalised(Transform matrix)
{
    const double last = matrix.back();
    for (double& element : matrix)
        element /= last;
    return matrix;
}

Transform translation(double x, double y)
{
    return {1, 0, x, 0, 1, y, 0, 0, 1};
}

/// `centred` works on positions that count from the middle of the level.
Transform uncentred(const Transform& centred, LevelSize size)
{
    const Position centre = centreOf(size);
    return normalised(product(translation(centre.x, centre.y), product(centred, translation(-centre.x, -centre.y))));
}

bool isFinite(std::span<const double> values)
{
    return std::ranges::all_of(values, [](double value) { return std::isfinite(value); });
}

/// In single precision, which is plenty for finding an overlap.
std::optional<Transform> inverseOf(const Transform& matrix)
{
    // The kpl steps between elements and rows count bytes, not elements: 4 and 12 here.
    constexpr int kElement = sizeof(float);
    constexpr int kRow = kSide * kElement;
    std::array<float, 9> source{};
    std::array<float, 9> inverse{};
    std::array<float, 12> work{};
    std::ranges::transform(matrix, source.begin(), [](double element) { return static_cast<float>(element); });
    if (kplSmallMatInverse(source.data(), kRow, kElement, work.data(), inverse.data(), kRow, kElement, kSide))
        return std::nullopt;
    Transform result{};
    std::ranges::copy(inverse, result.begin());
    return result;
}

double largestCornerMove(const Transform& matrix, LevelSize size)
{
    double largest = 0;
    for (const int y : {0, size.height}) {
        for (const int x : {0, size.width}) {
            const Position at = mapped(matrix, x, y);
            largest = std::max(largest, std::hypot(at.x - x, at.y - y));
        }
    }
    return largest;
}

/// The rotation about the axis (pitch, yaw, roll) by that vector's length, through its unit quaternion.
Transform rotationOf(float pitch, float yaw, float roll)
{
    // The length is the angle in radians. At 0 the axis has no direction and the scale below would
    // divide by 0. For (0, 0, pi / 2), w and z are both about 0.707, and the matrix takes (1, 0)
    // to (0, 1).
    const double angle = std::sqrt(static_cast<double>(pitch * pitch + yaw * yaw + roll * roll));
    if (angle == 0)
        return kIdentity;
    const double scale = std::sin(angle / 2) / angle;
    const double w = std::cos(angle / 2);
    const double x = pitch * scale;
    const double y = yaw * scale;
    const double z = roll * scale;
    // clang-format off
    return {w * w + x * x - y * y - z * z, 2 * (x * y - w * z),           2 * (x * z + w * y),
            2 * (x * y + w * z),           w * w - x * x + y * y - z * z, 2 * (y * z - w * x),
            2 * (x * z - w * y),           2 * (y * z + w * x),           w * w - x * x - y * y + z * z};
    // clang-format on
}

Transform zoom(double factor)
{
    return {factor, 0, 0, 0, factor, 0, 0, 0, 1};
}

} // namespace

int parameterCount(MotionKind kind)
{
    // The kind's own value is the index, so the order must follow the enumeration. at() throws for
    // a value outside the table.
    constexpr std::array kCounts = {6, 3, 2, 8, 3};
    return kCounts.at(kind);
}

Parameters restingParameters(MotionKind kind)
{
    // A homography's parameters are the matrix elements themselves, so rest is the identity's
    // first eight. Those of the other kinds are offsets or angles, for which rest is 0.
    return kind == QV_HDR_MOTION_HOMOGRAPHY ? Parameters{1, 0, 0, 0, 1, 0, 0, 0} : Parameters{};
}

Transform incrementOf(MotionKind kind, const Parameters& parameters, FocalLengths focal, LevelSize size)
{
    Transform increment = kIdentity;
    switch (kind) {
    case QV_HDR_MOTION_AFFINE:
        for (int index = 0; index < parameterCount(kind); ++index)
            increment[index] += parameters[index];
        break;
    case QV_HDR_MOTION_RIGID: {
        const double cosine = std::cos(static_cast<double>(parameters[2]));
        const double sine = std::sin(static_cast<double>(parameters[2]));
        increment = {cosine, -sine, parameters[0], sine, cosine, parameters[1], 0, 0, 1};
        break;
    }
    case QV_HDR_MOTION_TRANSLATION:
        increment = translation(parameters[0], parameters[1]);
        break;
    case QV_HDR_MOTION_HOMOGRAPHY:
        std::ranges::copy(parameters, increment.begin());
        break;
    case QV_HDR_MOTION_ROTATION: {
        const Transform rotation = rotationOf(parameters[0], parameters[1], parameters[2]);
        // Read from the right: dividing by the frame's focal length turns a centred pixel into a
        // viewing ray, the rotation turns that ray, and the anchor's focal length brings it back
        // to pixels.
        increment = uncentred(product(zoom(focal.anchor), product(rotation, zoom(1.0 / focal.frame))), size);
        break;
    }
    }
    return increment;
}

void MotionModel::start(FocalLengths focal, LevelSize size)
{
    // With focal lengths of 1000 for the anchor and 1200 for the frame, a point 10 pixels from the
    // centre starts out 12 pixels from it.
    matrix_ = kind_ == QV_HDR_MOTION_ROTATION ? uncentred(zoom(focal.frame / focal.anchor), size) : kIdentity;
}

void MotionModel::moveToFinerLevel()
{
    // Halves a finer position, applies the coarse model and doubles the result. A shift of 3
    // pixels becomes 6, the linear part stays, the perspective terms halve, and the last element
    // remains 1.
    matrix_ = product(zoom(2), product(matrix_, zoom(0.5)));
}

double MotionModel::compose(const Transform& increment, LevelSize size)
{
    // The increment acts on positions already in the frame, so it must stand on the left.
    matrix_ = product(increment, matrix_);
    if (isProjective()) {
        matrix_ = normalised(matrix_);
        Corners corners{};
        if (!isFinite(matrix_) ||
            kplRectCornersPerspective(0, 0, size.width, size.height, corners.data(), matrix_.data())) {
            matrix_ = kIdentity;
            // A move of 0 makes refine() count the level as settled and stop stepping there.
            return 0;
        }
    }
    // Measures this step alone, not the whole model, since refine() uses it to judge convergence.
    return largestCornerMove(increment, size);
}

std::optional<std::array<Position, 4>> MotionModel::frameOutline(LevelSize size) const
{
    const auto mapCorners = isProjective() ? kplRectCornersPerspective : kplRectCornersAffine;
    // The model leads from anchor to frame, so the frame's corners need its inverse to reach the
    // anchor.
    const std::optional<Transform> inverse = inverseOf(matrix_);
    Corners corners{};
    if (!inverse || mapCorners(0, 0, size.width, size.height, corners.data(), inverse->data()) || !isFinite(corners))
        return std::nullopt;
    std::array<Position, 4> outline{};
    for (std::size_t index = 0; index < outline.size(); ++index)
        outline[index] = {corners[2 * index], corners[2 * index + 1]};
    return outline;
}

} // namespace qv::hdr
