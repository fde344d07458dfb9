// Tests of the DIS geodesy against GeographicLib: the local frame, earthstage's tile, and Euler
// angles as heading, pitch and roll.
#include <gtest/gtest.h>

#include "casename.h"
#include "disfixtures.h"
#include <GeographicLib/LocalCartesian.hpp>

#include "dis/geodesy.h"

namespace {

using namespace disfixtures;

// Turns known latitudes, longitudes and heights into earth-centred coordinates with ecefOf and
// checks what DisPlacement makes of them, against GeographicLib or against values worked out by
// hand. Both kinds of placement answer through place, which returns false for a point off the
// tile. Attitudes need the position too, because north and up depend on where the entity is.
TEST(DisGeodesy, TheLocalFrameIsEastUpSouthAsGeographicLibSays) {
    const GeographicLib::LocalCartesian reference(54.3, 10.1, 20.0);
    const DisPlacement placement = DisPlacement::local(54.3, 10.1, 20.0, 1.0);
    // The same origin at a hundredth of the size, so its tolerance below is a hundredth as well.
    const DisPlacement scaled = DisPlacement::local(54.3, 10.1, 20.0, 0.01);
    const double points[][3] = {{54.3, 10.1, 20},
                                {54.31, 10.1, 0},
                                {54.3, 10.13, 150},
                                {54.25, 10.02, -5.5},
                                {54.5, 10.4, 1200.0}};
    for (const auto& p : points) {
        double ecef[3], scene[3], small[3], east, north, up;
        ecefOf(p[0], p[1], p[2], ecef);
        reference.Forward(p[0], p[1], p[2], east, north, up);
        ASSERT_TRUE(placement.place(ecef, scene));
        EXPECT_NEAR(scene[0], east, 0.001);
        EXPECT_NEAR(scene[1], up, 0.001);
        // With x east and y up, a right-handed frame has z to the south, hence the minus sign.
        EXPECT_NEAR(scene[2], -north, 0.001);
        ASSERT_TRUE(scaled.place(ecef, small));
        EXPECT_NEAR(small[0], east * 0.01, 0.00001);
        EXPECT_NEAR(small[2], -north * 0.01, 0.00001);
    }
}

TEST(DisGeodesy, EarthstageTileIsLatitudeAndLongitudeTimes120AndKilometresUp) {
    const DisPlacement tile = DisPlacement::earthTile();
    double ecef[3], scene[3];
    ecefOf(10, 20, 500, ecef);
    ASSERT_TRUE(tile.place(ecef, scene));
    // x is 20 * 120 = 2400, y is 500 m as 0.5 km, and z counts from 50 N: (10 - 50) * 120 = -4800.
    EXPECT_NEAR(scene[0], 2400, 1e-6);
    EXPECT_NEAR(scene[1], 0.5, 1e-6);
    EXPECT_NEAR(scene[2], -4800, 1e-6);
    ecefOf(50, 0, 0, ecef);
    ASSERT_TRUE(tile.place(ecef, scene));
    EXPECT_NEAR(scene[0], 0, 1e-6);
    EXPECT_NEAR(scene[2], 0, 1e-6);
    // Each point lies past a different side of the tile: north, south, east and west.
    for (const auto& off : {std::pair<double, double>{51, 10}, {-1, 10}, {10, 91}, {10, -0.5}}) {
        ecefOf(off.first, off.second, 0, ecef);
        EXPECT_FALSE(tile.place(ecef, scene)) << off.first << " " << off.second;
    }
}

struct Attitude {
    const char* name;
    double lat, lon;
    // At 0 N 0 E, theta -90 points the nose along +z, which is north. Facing east, phi -90 is
    // level, so -60 is a roll of 30 to the right.
    double psi, theta, phi; // degrees
    double heading, pitch, roll;
};

// At 0 N 0 E north is +z of the earth-centred frame, east +y and down -x.
// clang-format off
const Attitude attitudes[] = {
    {"NorthLevel", 0, 0, 0, -90, 0, 0, 0, 0},
    {"EastLevel", 0, 0, 90, 0, -90, 90, 0, 0},
    {"WestLevel", 0, 0, -90, 0, 90, 270, 0, 0},
    {"NorthPitchedDown", 0, 0, 180, -45, 180, 0, -45, 0},
    {"EastRolledRight", 0, 0, 90, 0, -60, 90, 0, 30},
    {"EastPitchedUp", 0, 0, 70, 0, -90, 90, 20, 0},
    {"NorthPoleFacingGreenwichAway", 90, 0, 180, 0, 180, 0, 0, 0},
};
// clang-format on

class DisAttitudes : public ::testing::TestWithParam<Attitude> {};

TEST_P(DisAttitudes, EulerAnglesBecomeHeadingPitchAndRoll) {
    const Attitude& c = GetParam();
    double ecef[3];
    ecefOf(c.lat, c.lon, 0, ecef);
    const DisAttitude a =
        DisPlacement::attitude(ecef, c.psi * degree, c.theta * degree, c.phi * degree);
    // Headings wrap: 359.995 against 0 leaves a remainder of -0.005, not a difference of almost a
    // full turn.
    EXPECT_NEAR(std::remainder(a.heading - c.heading, 360), 0, 0.01) << a.heading;
    EXPECT_NEAR(a.pitch, c.pitch, 0.01);
    EXPECT_NEAR(a.roll, c.roll, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Cases, DisAttitudes, ::testing::ValuesIn(attitudes), CaseName());

TEST(DisGeodesy, EulerAnglesGoBackFromTheirMatrix) {
    double r[9], psi, theta, phi;
    // Theta lies within a quarter turn of zero and the others within half a turn, so the matrix
    // gives back these very angles and not an equivalent set.
    disBodyToEarth(0.3, -0.7, 2.1, r);
    disEulerOf(r, &psi, &theta, &phi);
    EXPECT_NEAR(psi, 0.3, 1e-12);
    EXPECT_NEAR(theta, -0.7, 1e-12);
    EXPECT_NEAR(phi, 2.1, 1e-12);
}
} // namespace
