// Projection and wall geometry: the perspective, wall headings and the wand under a pixel.
#ifndef PROJECTION_H
#define PROJECTION_H

#include <QRect>
#include <QSize>
#include <QString>

#include "geometry/offaxis.h"

// The perspective a context draws with.
struct Projection {
    double fovy = 45.0;
    double zNear = 0.1;
    double zFar = 20000.0;
    double heading = 0; // the wall's turn about the vertical axis, degrees, positive to the left
};

// How a screen shows the two eyes' pictures: one picture from the point between the eyes, the
// left and right back buffers, the surface's two halves, or the left eye in red and the right
// in green and blue.
enum class StereoMode { None, Quad, SideBySide, TopBottom, Anaglyph };

// The mode by its name (none, quad, side-by-side, top-bottom, anaglyph); false for another.
bool parseStereoMode(const QString& name, StereoMode* mode);
QString stereoModeName(StereoMode mode);
// The names, joined by ", ".
QString stereoModeNames();
// The surface of a screen of perEye pixels for each eye: twice as wide side by side, twice
// as tall top and bottom.
QSize stereoSurfaceSize(StereoMode mode, const QSize& perEye);
// The part of the surface (OpenGL pixels, from the lower left) that eye 0 (left) or 1 (right)
// is drawn into.
QRect stereoEyeArea(StereoMode mode, const QSize& surface, int eye);
// The largest area of surface (centred; the rest are black bars) with the aspect of shape:
// where a screen made for shape pixels is drawn in a surface of another size.
QRect fittedArea(const QSize& surface, const QSize& shape);

// A screen as a context draws it: its corners in eye coordinates, the clipping distances and
// how it shows stereo.
struct ScreenView {
    ScreenCorners corners;
    double zNear = 0.1;
    double zFar = 20000.0;
    StereoMode stereo = StereoMode::None;
};

// How a screen's picture shows eye coordinates: through the screen's corners from an eye,
// into an area of the surface (pixels from the top left).
struct ScreenPicture {
    ScreenCorners corners;
    double eye[3] = {0, 0, 0};
    QRect area{0, 0, 800, 600};
};

// The eyes in eye coordinates: the point between them, the left and the right eye.
struct Eyes {
    double centre[3] = {0, 0, 0};
    double left[3] = {0, 0, 0};
    double right[3] = {0, 0, 0};
};

// The wall that Projection describes as a screen: one unit's distance of view away in the
// direction of its heading, as tall as the field of view and as wide as aspect makes it, for
// an eye at the origin.
ScreenCorners wallCorners(double fovy, double aspect, double heading);

// The heading of wall (from 0, left to right) of walls with angle degrees between
// neighbours: the middle looks ahead, each wall to the right looks angle further right.
double wallHeading(int wall, int walls, double angle);

// Where a window pixel puts the wand: the point under the pixel's centre at a fixed distance
// in front of the eye, under the host's symmetric perspective projection.
struct WandProjection {
    double fovy = 45.0;     // vertical field of view, degrees
    double distance = 2.0;  // in front of the eye, along -z
    QSize pixels{800, 600}; // framebuffer size

    // x and y are framebuffer pixels from the top left corner.
    void eyeForPixel(double x, double y, float eye[3]) const;
};

// Turns a point in a wall's eye coordinates (the viewer's, turned by the wall's heading in
// degrees) back into the viewer's eye coordinates.
void turnToViewer(double heading, float eye[3]);

#endif
