// The pixel that a pick pass reads: the planes of its frustum, per thread.
#include "pickpixel.h"

#include <GL/gl.h>
#include <cmath>

namespace pickpixel {

namespace {
// Keeps a per-thread pointer to the pick planes and tests boxes against them. A Scope sets the
// pointer and restores the former one when it ends, so scopes nest; only the pointer is kept, so
// the planes must outlive the scope. mayCover reads the matrices from the current OpenGL context.
thread_local const Planes* current = nullptr;
} // namespace

Scope::Scope(const Planes* planes) : previous(current) {
    current = planes;
}

Scope::~Scope() {
    current = previous;
}

bool active() {
    return current != nullptr;
}

bool mayCover(const float box[3][2]) {
    if (!current)
        return true;
    GLdouble modelview[16], projection[16], clip[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += projection[k * 4 + row] * modelview[column * 4 + k];
            clip[column * 4 + row] = sum;
        }
    double centre[3], half[3];
    for (int i = 0; i < 3; ++i) {
        centre[i] = (double(box[i][0]) + box[i][1]) / 2;
        // fabs lets a box give its two bounds in either order.
        half[i] = std::fabs(double(box[i][1]) - box[i][0]) / 2;
    }
    // Carrying each plane back into box coordinates spares transforming the eight corners.
    for (const auto& plane : current->clip) {
        double q[4];
        for (int column = 0; column < 4; ++column) {
            double sum = 0;
            for (int row = 0; row < 4; ++row)
                sum += plane[row] * clip[column * 4 + row];
            q[column] = sum;
        }
        const double middle = q[0] * centre[0] + q[1] * centre[1] + q[2] * centre[2] + q[3];
        // middle + reach is the plane's largest value over the box: q = (1, 0, 0, -5) with x from
        // 0 to 2 gives -4 + 1 = -3, wholly outside.
        const double reach =
            std::fabs(q[0]) * half[0] + std::fabs(q[1]) * half[1] + std::fabs(q[2]) * half[2];
        // A relative allowance for the rounding of single-precision vertices.
        const double slack = 1e-5 * (std::fabs(middle) + reach) + 1e-12;
        if (std::isfinite(middle) && std::isfinite(reach) && middle + reach < -slack)
            return false;
    }
    return true;
}

} // namespace pickpixel
