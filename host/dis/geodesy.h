// DisPlacement: earth-centred positions and orientations turned into the scene's frame.
#ifndef GEODESY_H
#define GEODESY_H

// Heading clockwise from north, pitch up, roll right wing down, in degrees, in the local
// level frame at the entity's position.
struct DisAttitude {
    double heading = 0;
    double pitch = 0;
    double roll = 0;
};

// Either a local frame at a geodetic origin (x east, y up, z south, scaled), or earthstage's
// tile (x = lon * 120, z = -(50 - lat) * 120, y the height in kilometres).
class DisPlacement {
  public:
    // The local east-up-south frame at lat, lon (degrees) and alt (metres), scale scene
    // units per metre.
    static DisPlacement local(double lat, double lon, double alt, double scale);
    // earthstage's elevation tile: 0 to 90 degrees east, 0 to 50 north.
    static DisPlacement earthTile();

    // The scene position of an earth-centred point; false when it is off the tile.
    bool place(const double ecef[3], double scene[3]) const;
    // The heading, pitch and roll of the body whose Euler angles (radians, earth-centred
    // frame to body, turned about z, then y, then x) are psi, theta, phi, at ecef.
    static DisAttitude attitude(const double ecef[3], double psi, double theta, double phi);
    bool onTile() const { return tile; }

  private:
    DisPlacement() = default;
    bool tile = false;
    double scale = 1;
    // The origin in earth-centred coordinates, and the rotation from east-north-up there to
    // earth-centred axes (row-major), both as GeographicLib gives them.
    double origin[3] = {0, 0, 0};
    double rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

// The rotation from body to earth-centred axes of the Euler angles psi, theta, phi
// (row-major): R = Rz(psi) Ry(theta) Rx(phi).
void disBodyToEarth(double psi, double theta, double phi, double r[9]);
// The Euler angles of such a rotation.
void disEulerOf(const double r[9], double* psi, double* theta, double* phi);

#endif
