// Projection and wall geometry: wall headings and the wand under a pixel.
#include "projection.h"

#include <QtGlobal>
#include <cmath>

namespace {
const double pi = 3.141592653589793;
} // namespace

double wallHeading(int wall, int walls, double angle) {
    // Dividing by 2.0 keeps the half step for an even number of walls: four walls 30 degrees apart
    // get 45, 15, -15 and -45.
    return ((walls - 1) / 2.0 - wall) * angle;
}

void WandProjection::eyeForPixel(double x, double y, float eye[3]) const {
    // An empty framebuffer counts as one pixel, which avoids dividing by zero.
    const double width = qMax(1, pixels.width()), height = qMax(1, pixels.height());
    // Normalised device coordinates of the pixel's centre (y up).
    const double ndcX = 2.0 * (x + 0.5) / width - 1.0;
    const double ndcY = 1.0 - 2.0 * (y + 0.5) / height;
    // Dividing by 360 halves the angle while converting it to radians.
    const double halfHeight = distance * std::tan(fovy * pi / 360.0);
    // Width over height widens the horizontal extent to the picture's aspect. Pixel (0, 0) of 800
    // by 600 has ndcX -0.99875, just inside the left edge.
    eye[0] = float(ndcX * halfHeight * width / height);
    eye[1] = float(ndcY * halfHeight);
    eye[2] = float(-distance);
}

// Rotates about the vertical axis, so y stays as it is. At heading 90 the point (0, 0, -1) becomes
// (-1, 0, 0), the forward direction wallCorners() uses.
void turnToViewer(double heading, float eye[3]) {
    const double radians = heading * pi / 180.0;
    const double c = std::cos(radians), s = std::sin(radians);
    // Copied first because eye[0] is overwritten before the new z is computed from the old x.
    const double x0 = eye[0], z0 = eye[2];
    eye[0] = float(c * x0 + s * z0);
    eye[2] = float(-s * x0 + c * z0);
}
