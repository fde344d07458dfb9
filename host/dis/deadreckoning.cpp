// Dead reckoning: the world-axis forms as polynomials, the body-axis forms through the
// annex's rotation integrals R1 and R2.
#include "dis/deadreckoning.h"

#include <cmath>

#include "dis/geodesy.h"

namespace {

// Below this angular speed (radians per second) the integrals take their limits.
const double stillSpin = 1e-9;

void multiply(const double a[9], const double b[9], double out[9]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
}

void apply(const double m[9], const double v[3], double out[3]) {
    for (int i = 0; i < 3; ++i)
        out[i] = m[3 * i] * v[0] + m[3 * i + 1] * v[1] + m[3 * i + 2] * v[2];
}

void transposed(const double m[9], double out[9]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[3 * j + i] = m[3 * i + j];
}

// a * w wᵀ + b * I + c * Ω, with Ω the cross-product matrix of w.
void combine(const double w[3], double a, double b, double c, double out[9]) {
    const double skew[9] = {0, -w[2], w[1], w[2], 0, -w[0], -w[1], w[0], 0};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[3 * i + j] = a * w[i] * w[j] + (i == j ? b : 0) + c * skew[3 * i + j];
}

bool rotates(quint8 algorithm) {
    return algorithm == 3 || algorithm == 4 || algorithm == 7 || algorithm == 8;
}

} // namespace

DisReckoned deadReckon(const DisEntityState& state, double t) {
    DisReckoned out;
    for (int i = 0; i < 3; ++i)
        out.location[i] = state.location[i];
    out.psi = state.psi;
    out.theta = state.theta;
    out.phi = state.phi;
    const quint8 algorithm = state.algorithm;
    if (algorithm <= 1 || t == 0)
        return out;
    const double v[3] = {state.velocity[0], state.velocity[1], state.velocity[2]};
    const double a[3] = {state.acceleration[0], state.acceleration[1], state.acceleration[2]};
    const double w[3] = {state.angularVelocity[0], state.angularVelocity[1],
                         state.angularVelocity[2]};
    const double spin = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    const bool accelerates = algorithm == 4 || algorithm == 5 || algorithm == 8 || algorithm == 9;
    // The body's axes, for the body-axis forms and the turning ones only.
    double bodyToEarth[9];
    if (algorithm >= 6 || rotates(algorithm))
        disBodyToEarth(state.psi, state.theta, state.phi, bodyToEarth);
    if (algorithm <= 5) {
        for (int i = 0; i < 3; ++i)
            out.location[i] += v[i] * t + (accelerates ? 0.5 * a[i] * t * t : 0);
    } else {
        // Body axes: the velocity turned into the body at the PDU's time, the acceleration
        // given in body axes; both carried along the arc of the angular velocity.
        double earthToBody[9];
        transposed(bodyToEarth, earthToBody);
        double vb[3];
        apply(earthToBody, v, vb);
        double r1[9], r2[9];
        if (spin < stillSpin) {
            combine(w, 0, t, 0, r1);
            combine(w, 0, 0.5 * t * t, 0, r2);
        } else {
            const double wt = spin * t;
            const double s = std::sin(wt), c = std::cos(wt);
            combine(w, (wt - s) / std::pow(spin, 3), s / spin, (1 - c) / (spin * spin), r1);
            combine(w, (0.5 * wt * wt - c - wt * s + 1) / std::pow(spin, 4),
                    (c + wt * s - 1) / (spin * spin), (s - wt * c) / std::pow(spin, 3), r2);
        }
        double moved[3], r1v[3], r2a[3] = {0, 0, 0};
        apply(r1, vb, r1v);
        if (accelerates)
            apply(r2, a, r2a);
        const double bodyMove[3] = {r1v[0] + r2a[0], r1v[1] + r2a[1], r1v[2] + r2a[2]};
        apply(bodyToEarth, bodyMove, moved);
        for (int i = 0; i < 3; ++i)
            out.location[i] += moved[i];
    }
    if (rotates(algorithm) && spin >= stillSpin) {
        // The annex's rotation: earth-to-body(t) = DR(t) * earth-to-body(0).
        const double wt = spin * t;
        double dr[9];
        combine(w, (1 - std::cos(wt)) / (spin * spin), std::cos(wt), -std::sin(wt) / spin, dr);
        double earthToBody[9], turned[9], back[9];
        transposed(bodyToEarth, earthToBody);
        multiply(dr, earthToBody, turned);
        transposed(turned, back);
        disEulerOf(back, &out.psi, &out.theta, &out.phi);
    }
    return out;
}
