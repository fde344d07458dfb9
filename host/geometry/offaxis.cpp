// Off-axis projection: the generalized perspective projection of a screen seen from an eye.
#include "geometry/offaxis.h"

#include <cmath>

namespace {

void subtract(const double a[3], const double b[3], double out[3]) {
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] - b[i];
}

double dot(const double a[3], const double b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void cross(const double a[3], const double b[3], double out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

void normalize(double v[3]) {
    const double length = std::sqrt(dot(v, v));
    for (int i = 0; i < 3; ++i)
        v[i] /= length;
}

// The screen's right, up and normal (towards the viewer) unit vectors.
void screenBasis(const ScreenCorners& screen, double right[3], double up[3], double normal[3]) {
    subtract(screen.lowerRight, screen.lowerLeft, right);
    subtract(screen.upperLeft, screen.lowerLeft, up);
    normalize(right);
    normalize(up);
    cross(right, up, normal);
    normalize(normal);
}

} // namespace

void offAxisMatrix(const ScreenCorners& screen, const double eye[3], double zNear, double zFar,
                   double matrix[16]) {
    double right[3], up[3], normal[3];
    screenBasis(screen, right, up, normal);
    double toLowerLeft[3], toLowerRight[3], toUpperLeft[3];
    subtract(screen.lowerLeft, eye, toLowerLeft);
    subtract(screen.lowerRight, eye, toLowerRight);
    subtract(screen.upperLeft, eye, toUpperLeft);
    // The eye's distance from the screen's plane, and the screen's extents seen from the eye
    // on that plane; the frustum at the near plane is these scaled by zNear / distance, which
    // the entries below have cancelled.
    const double distance = -dot(normal, toLowerLeft);
    const double left = dot(right, toLowerLeft), rightEdge = dot(right, toLowerRight);
    const double bottom = dot(up, toLowerLeft), top = dot(up, toUpperLeft);
    const double width = rightEdge - left, height = top - bottom;

    // The frustum, row by row.
    const double frustum[4][4] = {
        {2 * distance / width, 0, (rightEdge + left) / width, 0},
        {0, 2 * distance / height, (top + bottom) / height, 0},
        {0, 0, -(zFar + zNear) / (zFar - zNear), -2 * zFar * zNear / (zFar - zNear)},
        {0, 0, -1, 0}};
    // The screen's basis turned into the axes, after the eye is moved to the origin.
    const double* rows[3] = {right, up, normal};
    double basis[4][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            basis[row][column] = rows[row][column];
        basis[row][3] = -dot(rows[row], eye);
    }
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += frustum[row][k] * basis[k][column];
            matrix[column * 4 + row] = sum;
        }
}

bool lineMeetsScreen(const ScreenCorners& screen, const double from[3], const double through[3],
                     double* u, double* v) {
    double right[3], up[3], normal[3];
    screenBasis(screen, right, up, normal);
    double direction[3], toCorner[3];
    subtract(through, from, direction);
    subtract(screen.lowerLeft, from, toCorner);
    const double along = dot(normal, direction);
    if (along == 0)
        return false;
    const double t = dot(normal, toCorner) / along;
    if (!(t > 0))
        return false;
    double onPlane[3];
    for (int i = 0; i < 3; ++i)
        onPlane[i] = from[i] + t * direction[i] - screen.lowerLeft[i];
    double width[3], height[3];
    subtract(screen.lowerRight, screen.lowerLeft, width);
    subtract(screen.upperLeft, screen.lowerLeft, height);
    *u = dot(onPlane, width) / dot(width, width);
    *v = dot(onPlane, height) / dot(height, height);
    return *u >= 0 && *u <= 1 && *v >= 0 && *v <= 1;
}

void screenPoint(const ScreenCorners& screen, double u, double v, double point[3]) {
    for (int i = 0; i < 3; ++i)
        point[i] = screen.lowerLeft[i] + u * (screen.lowerRight[i] - screen.lowerLeft[i]) +
                   v * (screen.upperLeft[i] - screen.lowerLeft[i]);
}
