/*
 * Checks the scaling of faces and points from a pixel frame into another coordinate space,
 * including an empty source and a result beyond int.
 */
#include "common/coordinates.h"

#include <gtest/gtest.h>

#include <climits>

namespace qv::aiq {
namespace {

TEST(Coordinates, FacesMapIntoTheLibrarySpaceAndKeepTheirOtherFields)
{
    qv_face_record face{};
    face.right = 640;
    face.bottom = 480;
    face.mouth_x = face.eye1_x = face.eye2_x = 160;
    face.mouth_y = face.eye1_y = face.eye2_y = 240;
    face.score = 90;
    qv_face_list faces{1, &face};

    convertFaces(faces, pixelCoordFrame(640, 480), kAiqCoordFrame);

    for (const int corner : {face.right, face.bottom})
        EXPECT_EQ(corner, 8192);
    // A quarter of the width: 160 / 640 * 8192 = 2048.
    for (const int x : {face.mouth_x, face.eye1_x, face.eye2_x})
        EXPECT_EQ(x, 2048);
    for (const int y : {face.mouth_y, face.eye1_y, face.eye2_y})
        EXPECT_EQ(y, 4096);
    EXPECT_EQ(face.score, 90);
}

TEST(Coordinates, AnEmptySourceAndHugePositionsAreDefined)
{
    // A source width of 0 leaves nothing to divide by, so x lands on the target's offset 7; y is
    // scaled up by thousands and stops at INT_MAX.
    const Coordinate point = convertPoint(pixelCoordFrame(0, 2), {5, 7, 8192, 8192}, {3, INT_MAX});
    EXPECT_EQ(point.x, 7);
    EXPECT_EQ(point.y, INT_MAX);
}

} // namespace
} // namespace qv::aiq
