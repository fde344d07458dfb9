// Tests of the walls' geometry: each wall's heading and the wand's pixel turned back to the viewer.
#include <cmath>
#include <gtest/gtest.h>

#include "casename.h"
#include "geometry/projection.h"

namespace {

struct HeadingCase {
    const char* name;
    int wall, walls;
    double angle;
    double heading;
};

// clang-format off
const HeadingCase headingCases[] = {
    {"OneWall", 0, 1, 45, 0},
    {"LeftOfThree", 0, 3, 45, 45},
    {"MiddleOfThree", 1, 3, 45, 0},
    {"RightOfThree", 2, 3, 45, -45},
    {"LeftOfTwo", 0, 2, 30, 15},
    {"RightOfTwo", 1, 2, 30, -15},
    {"SecondOfFour", 1, 4, 10, 5},
    {"LastOfFourTurnedTheOtherWay", 3, 4, -10, 15},
};
// clang-format on

class WallHeading : public ::testing::TestWithParam<HeadingCase> {};

TEST_P(WallHeading, TurnsAroundTheMiddleWall) {
    const HeadingCase& c = GetParam();
    EXPECT_DOUBLE_EQ(wallHeading(c.wall, c.walls, c.angle), c.heading);
}

INSTANTIATE_TEST_SUITE_P(Walls, WallHeading, ::testing::ValuesIn(headingCases), CaseName());

struct PixelCase {
    const char* name;
    double x, y;    // in an 800 by 600 wall's pixels from the top left; -0.5 is the edge
    double heading; // the wall's, degrees
    float eye[3];   // the wand, in the viewer's eye coordinates
};

// With the default projection, a vertical field of 45 degrees and the wand 2 in front of the
// eye, the view is 2 tan(22.5°) = 0.828427 high and 1.104569 wide on either side at the wand.
// clang-format off
const PixelCase pixelCases[] = {
    {"MiddleAhead", 399.5, 299.5, 0, {0, 0, -2}},
    {"TopLeftCornerAhead", -0.5, -0.5, 0, {-1.104569f, 0.828427f, -2}},
    {"BottomRightCornerAhead", 799.5, 599.5, 0, {1.104569f, -0.828427f, -2}},
    {"MiddleOfTheLeftWall", 399.5, 299.5, 45, {-1.414214f, 0, -1.414214f}},
    {"MiddleOfTheRightWall", 399.5, 299.5, -45, {1.414214f, 0, -1.414214f}},
    {"MiddleOfAWallToTheLeft", 399.5, 299.5, 90, {-2, 0, 0}},
    {"TopOfTheRightWallStaysUp", 399.5, -0.5, -45, {1.414214f, 0.828427f, -1.414214f}},
    {"RightEdgeOfAWallToTheLeft", 799.5, 299.5, 90, {-2, 0, -1.104569f}},
};
// clang-format on

class WandPixel : public ::testing::TestWithParam<PixelCase> {};

TEST_P(WandPixel, IsTurnedBackFromItsWallToTheViewer) {
    const PixelCase& c = GetParam();
    WandProjection projection;
    float eye[3];
    projection.eyeForPixel(c.x, c.y, eye);
    turnToViewer(c.heading, eye);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(eye[i], c.eye[i], 1e-5) << "coordinate " << i;
    // Turning keeps the wand's distance from the eye.
    float ahead[3];
    projection.eyeForPixel(c.x, c.y, ahead);
    EXPECT_NEAR(std::hypot(eye[0], eye[2]), std::hypot(ahead[0], ahead[2]), 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Walls, WandPixel, ::testing::ValuesIn(pixelCases), CaseName());

struct FitCase {
    const char* name;
    QSize surface, shape;
    QRect area;
};

// clang-format off
const FitCase fitCases[] = {
    {"SameSizeHasNoBars", {160, 120}, {160, 120}, {0, 0, 160, 120}},
    {"WiderGetsBarsLeftAndRight", {320, 120}, {160, 120}, {80, 0, 160, 120}},
    {"TallerGetsBarsAboveAndBelow", {160, 240}, {160, 120}, {0, 60, 160, 120}},
    {"SameAspectLargerHasNoBars", {800, 600}, {160, 120}, {0, 0, 800, 600}},
    {"OddPixelsLeftGoBelowAndRight", {161, 121}, {4, 2}, {0, 20, 161, 80}},
};
// clang-format on

class FittedArea : public ::testing::TestWithParam<FitCase> {};

// A screen in a surface of another size: as large as it fits with its aspect, centred.
TEST_P(FittedArea, IsTheLargestCentredAreaOfTheShapesAspect) {
    const FitCase& c = GetParam();
    EXPECT_EQ(fittedArea(c.surface, c.shape), c.area);
}

INSTANTIATE_TEST_SUITE_P(Screens, FittedArea, ::testing::ValuesIn(fitCases), CaseName());

} // namespace
