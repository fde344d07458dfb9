// Opening files for reading only when they are regular files.
#include "regularfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace regularfile {

namespace {

QString systemReason(int error) {
    if (error == ENOENT)
        return QStringLiteral("no such file");
    return QString::fromLocal8Bit(std::strerror(error));
}

// A descriptor open for reading on a regular file, in blocking mode, or -1 with *reason set.
// O_NONBLOCK keeps the open of a FIFO from waiting for a writer; fstat then tells what the
// descriptor stands for, which a check of the name before the open could not.
int openDescriptor(const char* path, QString* reason) {
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *reason = systemReason(errno);
        return -1;
    }
    struct stat status;
    if (::fstat(fd, &status) != 0) {
        *reason = systemReason(errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(status.st_mode)) {
        *reason = S_ISDIR(status.st_mode) ? QStringLiteral("is a directory, not a file")
                                          : QStringLiteral("is not a regular file");
        ::close(fd);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        *reason = systemReason(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool open(QFile* file, const QString& path, QIODevice::OpenMode mode, QString* reason) {
    const int fd = openDescriptor(QFile::encodeName(path).constData(), reason);
    if (fd < 0)
        return false;
    file->setFileName(path);
    if (!file->open(fd, QIODevice::ReadOnly | mode, QFileDevice::AutoCloseHandle)) {
        *reason = file->errorString();
        ::close(fd);
        return false;
    }
    return true;
}

std::FILE* openStream(const char* path, QString* reason) {
    const int fd = openDescriptor(path, reason);
    if (fd < 0)
        return nullptr;
    std::FILE* stream = ::fdopen(fd, "r");
    if (!stream) {
        *reason = systemReason(errno);
        ::close(fd);
    }
    return stream;
}

Stamp stampOf(const char* path) {
    struct stat status;
    Stamp stamp;
    if (path && ::stat(path, &status) == 0) {
        stamp.device = qint64(status.st_dev);
        stamp.inode = qint64(status.st_ino);
        stamp.size = qint64(status.st_size);
        stamp.time = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    }
    return stamp;
}

} // namespace regularfile
