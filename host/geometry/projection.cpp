// Projection and wall geometry: stereo modes, wall headings and screens, the wand under a pixel.
#include "geometry/projection.h"

#include <QtGlobal>
#include <cmath>

namespace {
const double pi = 3.141592653589793;
} // namespace

bool parseStereoMode(const QString& name, StereoMode* mode) {
    for (StereoMode candidate : {StereoMode::None, StereoMode::Quad, StereoMode::SideBySide,
                                 StereoMode::TopBottom, StereoMode::Anaglyph})
        if (name == stereoModeName(candidate)) {
            *mode = candidate;
            return true;
        }
    return false;
}

QString stereoModeName(StereoMode mode) {
    switch (mode) {
    case StereoMode::Quad:
        return QStringLiteral("quad");
    case StereoMode::SideBySide:
        return QStringLiteral("side-by-side");
    case StereoMode::TopBottom:
        return QStringLiteral("top-bottom");
    case StereoMode::Anaglyph:
        return QStringLiteral("anaglyph");
    case StereoMode::None:
        break;
    }
    return QStringLiteral("none");
}

QString stereoModeNames() {
    return QStringLiteral("none, quad, side-by-side, top-bottom, anaglyph");
}

QSize stereoSurfaceSize(StereoMode mode, const QSize& perEye) {
    if (mode == StereoMode::SideBySide)
        return QSize(perEye.width() * 2, perEye.height());
    if (mode == StereoMode::TopBottom)
        return QSize(perEye.width(), perEye.height() * 2);
    return perEye;
}

QRect stereoEyeArea(StereoMode mode, const QSize& surface, int eye) {
    if (mode == StereoMode::SideBySide) {
        const int half = surface.width() / 2;
        return QRect(eye * half, 0, half, surface.height());
    }
    if (mode == StereoMode::TopBottom) {
        // The left eye on top; OpenGL counts rows from the bottom.
        const int half = surface.height() / 2;
        return QRect(0, eye == 0 ? half : 0, surface.width(), half);
    }
    return QRect(QPoint(0, 0), surface);
}

QRect fittedArea(const QSize& surface, const QSize& shape) {
    if (shape.isEmpty() || surface.isEmpty() || surface == shape)
        return QRect(QPoint(0, 0), surface);
    // Compared in integers, so that a surface of the shape's aspect has no bars at all.
    const qint64 across = qint64(surface.width()) * shape.height();
    const qint64 down = qint64(surface.height()) * shape.width();
    QSize size = surface;
    if (across > down)
        size.setWidth(int(qMax<qint64>(1, down / shape.height())));
    else if (down > across)
        size.setHeight(int(qMax<qint64>(1, across / shape.width())));
    return QRect(
        QPoint((surface.width() - size.width()) / 2, (surface.height() - size.height()) / 2), size);
}

ScreenCorners wallCorners(double fovy, double aspect, double heading) {
    // Half the field of view: the screen's half height is its sine, the distance its cosine,
    // so that the frustum's vertical scale is the cotangent as a symmetric perspective has it.
    const double half = fovy / 2 * pi / 180;
    const double distance = std::cos(half), halfHeight = std::sin(half);
    const double halfWidth = halfHeight * aspect;
    const double turn = heading * pi / 180;
    const double forward[3] = {-std::sin(turn), 0, -std::cos(turn)};
    const double right[3] = {std::cos(turn), 0, -std::sin(turn)};
    ScreenCorners corners;
    for (int i = 0; i < 3; ++i) {
        const double centre = distance * forward[i];
        const double up = i == 1 ? halfHeight : 0;
        corners.lowerLeft[i] = centre - halfWidth * right[i] - up;
        corners.lowerRight[i] = centre + halfWidth * right[i] - up;
        corners.upperLeft[i] = centre - halfWidth * right[i] + up;
    }
    return corners;
}

double wallHeading(int wall, int walls, double angle) {
    return ((walls - 1) / 2.0 - wall) * angle;
}

void WandProjection::eyeForPixel(double x, double y, float eye[3]) const {
    const double width = qMax(1, pixels.width()), height = qMax(1, pixels.height());
    // Normalised device coordinates of the pixel's centre (y up).
    const double ndcX = 2.0 * (x + 0.5) / width - 1.0;
    const double ndcY = 1.0 - 2.0 * (y + 0.5) / height;
    const double halfHeight = distance * std::tan(fovy * pi / 360.0);
    eye[0] = float(ndcX * halfHeight * width / height);
    eye[1] = float(ndcY * halfHeight);
    eye[2] = float(-distance);
}

void turnToViewer(double heading, float eye[3]) {
    const double radians = heading * pi / 180.0;
    const double c = std::cos(radians), s = std::sin(radians);
    const double x0 = eye[0], z0 = eye[2];
    eye[0] = float(c * x0 + s * z0);
    eye[2] = float(-s * x0 + c * z0);
}
