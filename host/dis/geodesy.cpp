// DisPlacement: GeographicLib's geocentric conversions and local frames, and the Euler angles
// taken apart in the local level frame.
#include "dis/geodesy.h"

#include <GeographicLib/Geocentric.hpp>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// earthstage's tile: 120 cells to a degree, 0 to 90 east, 0 to 50 north; row 0 along 50 N.
const double cellsPerDegree = 120;
const double tileEast = 90;
const double tileNorth = 50;
const double radiansToDegrees = 180.0 / M_PI;
} // namespace

DisPlacement DisPlacement::local(double lat, double lon, double alt, double scale) {
    DisPlacement placement;
    placement.scale = scale;
    // The local Cartesian frame at the origin: a point's east, north and up are the rotation's
    // transpose applied to its offset from the origin.
    std::vector<double> m(9);
    GeographicLib::Geocentric::WGS84().Forward(lat, lon, alt, placement.origin[0],
                                               placement.origin[1], placement.origin[2], m);
    std::copy(m.begin(), m.end(), placement.rotation);
    return placement;
}

DisPlacement DisPlacement::earthTile() {
    DisPlacement placement;
    placement.tile = true;
    return placement;
}

bool DisPlacement::place(const double ecef[3], double scene[3]) const {
    if (tile) {
        double lat = 0, lon = 0, h = 0;
        GeographicLib::Geocentric::WGS84().Reverse(ecef[0], ecef[1], ecef[2], lat, lon, h);
        if (!(lon >= 0 && lon <= tileEast && lat >= 0 && lat <= tileNorth))
            return false;
        scene[0] = lon * cellsPerDegree;
        scene[1] = h / 1000.0;
        scene[2] = -(tileNorth - lat) * cellsPerDegree;
        return true;
    }
    const double d[3] = {ecef[0] - origin[0], ecef[1] - origin[1], ecef[2] - origin[2]};
    const double* m = rotation;
    const double east = m[0] * d[0] + m[3] * d[1] + m[6] * d[2];
    const double north = m[1] * d[0] + m[4] * d[1] + m[7] * d[2];
    const double up = m[2] * d[0] + m[5] * d[1] + m[8] * d[2];
    scene[0] = east * scale;
    scene[1] = up * scale;
    scene[2] = -north * scale;
    return true;
}

void disBodyToEarth(double psi, double theta, double phi, double r[9]) {
    const double cp = std::cos(psi), sp = std::sin(psi);
    const double ct = std::cos(theta), st = std::sin(theta);
    const double cf = std::cos(phi), sf = std::sin(phi);
    r[0] = cp * ct;
    r[1] = cp * st * sf - sp * cf;
    r[2] = cp * st * cf + sp * sf;
    r[3] = sp * ct;
    r[4] = sp * st * sf + cp * cf;
    r[5] = sp * st * cf - cp * sf;
    r[6] = -st;
    r[7] = ct * sf;
    r[8] = ct * cf;
}

void disEulerOf(const double r[9], double* psi, double* theta, double* phi) {
    *psi = std::atan2(r[3], r[0]);
    *theta = std::asin(std::max(-1.0, std::min(1.0, -r[6])));
    *phi = std::atan2(r[7], r[8]);
}

DisAttitude DisPlacement::attitude(const double ecef[3], double psi, double theta, double phi) {
    // m: local east-north-up to earth-centred axes, at the entity's own position.
    double lat = 0, lon = 0, h = 0;
    std::vector<double> m(9);
    GeographicLib::Geocentric::WGS84().Reverse(ecef[0], ecef[1], ecef[2], lat, lon, h, m);
    double r[9];
    disBodyToEarth(psi, theta, phi, r);
    // The body's axes in east-north-up: mᵀ r.
    double enu[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            enu[3 * i + j] = m[0 + i] * r[0 + j] + m[3 + i] * r[3 + j] + m[6 + i] * r[6 + j];
    // In north-east-down: rows north, east, down.
    const double ned[9] = {enu[3], enu[4],  enu[5],  enu[0], enu[1],
                           enu[2], -enu[6], -enu[7], -enu[8]};
    DisAttitude out;
    out.heading = std::atan2(ned[3], ned[0]) * radiansToDegrees;
    if (out.heading < 0)
        out.heading += 360;
    out.pitch = std::asin(std::max(-1.0, std::min(1.0, -ned[6]))) * radiansToDegrees;
    out.roll = std::atan2(ned[7], ned[8]) * radiansToDegrees;
    return out;
}
