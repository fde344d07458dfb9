// The OpenGL surface format the scenes draw into.
#ifndef SURFACEFORMAT_H
#define SURFACEFORMAT_H

#include <QSurfaceFormat>

// OpenGL 2.1 in the compatibility profile (the scenes draw with display lists and the fixed
// pipeline), double-buffered, with a 24-bit depth buffer.
QSurfaceFormat sceneSurfaceFormat();

#endif
