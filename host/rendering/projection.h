// Projection and wall geometry: the perspective, wall headings and the wand under a pixel.
#ifndef PROJECTION_H
#define PROJECTION_H

#include <QSize>

// The perspective a context draws with.
struct Projection {
    double fovy = 45.0;
    double zNear = 0.1;
    double zFar = 20000.0;
    double heading = 0; // the wall's turn about the vertical axis, degrees, positive to the left
};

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
