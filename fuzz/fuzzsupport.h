// Shared set-up of the fuzz targets: a Qt application, a private stage directory, and an
// OpenGL context for the targets that draw what they read.
#ifndef FUZZSUPPORT_H
#define FUZZSUPPORT_H

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace fuzzsupport {

// Creates the application (once; a GUI one when gui is set, which needs an X display) and a
// temporary stage directory that becomes the working directory; fixture files named by seeds
// are written there. The scene's debug output is silenced. Returns its path.
QString setUp(bool gui = false);

// Writes a file below the stage directory, making its folders.
void writeFile(const QString& relativePath, const QByteArray& content);

// Makes an OpenGL context current on an offscreen surface; every calls-th call replaces it
// with a new one, so that the display lists the drawing keeps for the life of a context do
// not pile up over a run. Needs setUp(true).
void currentContext(int calls = 200);

inline QByteArray bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), int(size));
}

} // namespace fuzzsupport

#endif
