// Shared set-up of the fuzz targets: a Qt application and a private stage directory.
#ifndef FUZZSUPPORT_H
#define FUZZSUPPORT_H

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace fuzzsupport {

// Creates the core application (once) and a temporary stage directory that becomes the
// working directory; fixture files named by seeds are written there. Returns its path.
QString setUp();

// Writes a file below the stage directory, making its folders.
void writeFile(const QString& relativePath, const QByteArray& content);

// Silences the scene's debug output so runs measure the readers, not the log.
void silenceDebugOutput();

inline QByteArray bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), int(size));
}

} // namespace fuzzsupport

#endif
