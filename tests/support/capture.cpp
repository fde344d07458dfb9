// Capturing Qt's debug stream and the standard streams in tests.
#include "capture.h"

#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unistd.h>

namespace {
// A standard mutex, so that ThreadSanitizer follows it: rendering threads may log too.
std::mutex captureMutex;
QStringList captured;
QtMessageHandler previous = nullptr;

// Qt calls the handler in whichever thread logged the message, so each append takes the lock that
// lines() also takes.
void collect(QtMsgType, const QMessageLogContext&, const QString& message) {
    std::lock_guard<std::mutex> locker(captureMutex);
    captured << message;
}
} // namespace

DebugCapture::DebugCapture() {
    std::lock_guard<std::mutex> locker(captureMutex);
    // The list outlives each capture, so it is emptied before the handler goes in and a new
    // capture starts with none of the earlier messages.
    captured.clear();
    previous = qInstallMessageHandler(collect);
}

DebugCapture::~DebugCapture() {
    qInstallMessageHandler(previous);
}

QStringList DebugCapture::lines() const {
    std::lock_guard<std::mutex> locker(captureMutex);
    return captured;
}

StreamCapture::StreamCapture(int fd) : fd(fd) {
    char name[] = "/tmp/streamcaptureXXXXXX";
    int file = mkstemp(name);
    path = name;
    // Text still waiting in the stdio buffer goes to the old target here; after dup2 it would end
    // up in the file.
    std::fflush(fd == 1 ? stdout : stderr);
    saved = dup(fd);
    dup2(file, fd);
    close(file);
}

StreamCapture::~StreamCapture() {
    // Flushing comes before the descriptor is put back, or buffered text would leak to the
    // restored stream.
    std::fflush(fd == 1 ? stdout : stderr);
    dup2(saved, fd);
    close(saved);
    unlink(path.c_str());
}

std::string StreamCapture::text() {
    std::fflush(fd == 1 ? stdout : stderr);
    std::ifstream in(path);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}
