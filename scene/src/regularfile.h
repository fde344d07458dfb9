// Opening files for reading only when they are regular files, without waiting on a FIFO.
#ifndef REGULARFILE_H
#define REGULARFILE_H

#include <QFile>
#include <QString>
#include <cstdio>

namespace regularfile {

// Opens path for reading into file when it is a regular file. The open never waits for a
// writer (a FIFO is opened without blocking and then refused), and a directory, FIFO, socket
// or device is refused. On failure returns false and sets *reason to a short text: "no such
// file", "is a directory, not a file", "is not a regular file" or the system's reason.
bool open(QFile* file, const QString& path, QIODevice::OpenMode mode, QString* reason);

// The same for readers that read with C streams: the stream, or null with *reason set.
std::FILE* openStream(const char* path, QString* reason);

// What tells a file's contents as they stand: its device, inode, size and modification time
// in nanoseconds; all -1 when the file cannot be found.
struct Stamp {
    qint64 device = -1, inode = -1, size = -1, time = -1;
    bool found() const { return size >= 0; }
    bool operator==(const Stamp& other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               time == other.time;
    }
};
Stamp stampOf(const char* path);

} // namespace regularfile

#endif
