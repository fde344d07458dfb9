// Helpers around OpenGL contexts and GLUT shared by the scene core's drawing code.
#ifndef GLSUPPORT_H
#define GLSUPPORT_H

#include <QByteArray>
#include <functional>

class QObject;

namespace glsupport {

// Initialises freeglut once per process, safely from any thread, and tells whether GLUT can
// be used. freeglut ends the process when one of its drawing functions runs before glutInit,
// and a host need not call it; glutInit itself ends the process when it cannot open its X
// display, and a host may have none (EGL, Wayland). So the display is tried first; without
// one GLUT is left alone and one warning line goes to standard error.
bool ensureGlut();

// glutSolidCube, safe against first use from several threads at once: freeglut builds its
// cube geometry lazily behind an unguarded flag. Without GLUT, solidCubeTriangles.
void solidCube(double size);

// The triangles of glutSolidCube without GLUT: the same corners, normals, order and winding,
// drawn from client-side arrays as freeglut draws them, so that the picture and the state left
// behind are the same.
void solidCubeTriangles(double size);

// Issues the unit cube centred on the origin: six quadrilaterals (front, back, left, right,
// top, bottom), each with its face normal and its corners counter-clockwise from outside.
// No colour, material or transformation; meant to be compiled into a display list.
void unitCubeFaces();

// glutBitmapCharacter after ensureGlut; nothing without GLUT.
void bitmapCharacter(void* font, int character);

// Draws text's bytes with bitmapCharacter from the current raster position, as long as they
// can show in the viewport: it stops once the raster position has passed the viewport's right
// edge by more than a glyph can reach back, and after as many characters as the viewport is
// wide. Returns the number of characters drawn (0 without GLUT or a valid raster position).
int bitmapText(void* font, const QByteArray& text);

// The key of the current context in the context-keyed caches: the current context.
void* currentContextKey();

// A number of the current context, unique for the life of the process (never reused, even
// when a new context gets the address of a destroyed one); 0 when no context is current.
int currentContextNumber();

// Calls forget once the current OpenGL context is about to be destroyed, on the destroying
// thread. receiver, when given, ends the connection when it is destroyed first.
// Does nothing when no context is current.
void whenCurrentContextDestroyed(QObject* receiver, std::function<void()> forget);

} // namespace glsupport

#endif
