// Tests of dead reckoning: the world-axis polynomials, the turning forms and the body-axis arcs.
#include <gtest/gtest.h>

#include "casename.h"
#include "dis/deadreckoning.h"
#include "dis/geodesy.h"
#include "disfixtures.h"

namespace {

using namespace disfixtures;

TEST(DisDeadReckoning, StaticStaysAndWorldFormsArePolynomials) {
    DisEntityState s = eastbound(1);
    s.velocity[1] = 10;
    s.acceleration[2] = 2;
    const DisReckoned still = deadReckon(s, 5);
    EXPECT_EQ(still.location[1], s.location[1]);
    s.algorithm = 2; // FPW
    EXPECT_NEAR(deadReckon(s, 5).location[1] - s.location[1], 50, 1e-9);
    EXPECT_NEAR(deadReckon(s, 5).location[2] - s.location[2], 0, 1e-9);
    s.algorithm = 5; // FVW
    EXPECT_NEAR(deadReckon(s, 5).location[2] - s.location[2], 25, 1e-9);
    s.algorithm = 4; // RVW
    EXPECT_NEAR(deadReckon(s, 5).location[2] - s.location[2], 25, 1e-9);
    EXPECT_NEAR(deadReckon(s, 0).location[1], s.location[1], 0);
}

TEST(DisDeadReckoning, RotatingFormsTurnTheOrientationFixedFormsDoNot) {
    DisEntityState s = eastbound(3);
    s.angularVelocity[2] = float(9 * degree); // yaw right, 9 degrees a second
    const DisReckoned r = deadReckon(s, 5);
    const DisAttitude turned = DisPlacement::attitude(r.location, r.psi, r.theta, r.phi);
    EXPECT_NEAR(turned.heading, 135, 0.001);
    EXPECT_NEAR(turned.pitch, 0, 0.001);
    EXPECT_NEAR(turned.roll, 0, 0.001);
    s.algorithm = 2;
    const DisReckoned fixed = deadReckon(s, 5);
    EXPECT_NEAR(DisPlacement::attitude(fixed.location, fixed.psi, fixed.theta, fixed.phi).heading,
                90, 0.001);
    s.algorithm = 8;
    const DisReckoned body = deadReckon(s, 5);
    EXPECT_NEAR(DisPlacement::attitude(body.location, body.psi, body.theta, body.phi).heading, 135,
                0.001);
}

TEST(DisDeadReckoning, BodyFormsFollowTheArcOfTheTurn) {
    DisEntityState s = eastbound(7); // RPB
    s.velocity[1] = 10;              // east, 10 m/s
    const double w = 18 * degree;
    s.angularVelocity[2] = float(w);
    const double t = 5; // a quarter turn: from east to south
    const DisReckoned r = deadReckon(s, t);
    // Radius v / w; after a quarter turn right: east by the radius, south by the radius.
    const double radius = 10 / double(float(w));
    EXPECT_NEAR(r.location[1] - s.location[1], radius, 1e-4);  // east (float angles)
    EXPECT_NEAR(r.location[2] - s.location[2], -radius, 1e-4); // south is -z here
    // Without a turn the body forms are the world forms.
    s.angularVelocity[2] = 0;
    for (quint8 algorithm : {6, 7}) {
        s.algorithm = algorithm;
        EXPECT_NEAR(deadReckon(s, t).location[1] - s.location[1], 50, 1e-6);
    }
    // Acceleration in body axes: forward is east.
    s.algorithm = 9;
    s.velocity[1] = 0;
    s.acceleration[0] = 2;
    EXPECT_NEAR(deadReckon(s, t).location[1] - s.location[1], 25, 1e-6);
}
} // namespace
