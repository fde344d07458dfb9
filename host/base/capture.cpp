// OutputCapture: one pipe for the process's standard output and error, read line by line.
#include "base/capture.h"

#include <QRegularExpression>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

// A sanitizer's runtime, when the program is built with one, ends the process after its
// report without a signal or exit handlers; its death callback dumps the pipe.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace {

int readEnd = -1;
// The descriptors that standard output and error had before the capture.
int originalOut = -1;
int originalErr = -1;
CapturedLineSink lineSink;
// Held while bytes are taken from the pipe and handed on, by the thread or by a drain.
std::mutex pipeLock;
QByteArray partial;
std::thread reader;
std::thread::id readerId;

void writeAll(int fd, const char* bytes, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        bytes += written;
        size -= size_t(written);
    }
}

// Hands on the complete lines of what was read; the rest waits for its line feed.
void handOn(const char* bytes, ssize_t size, bool end) {
    partial.append(bytes, int(size));
    int start = 0;
    for (int feed = partial.indexOf('\n'); feed >= 0; feed = partial.indexOf('\n', start)) {
        const QByteArray line = partial.mid(start, feed + 1 - start);
        lineSink(line, isSceneErrorLine(line));
        start = feed + 1;
    }
    partial.remove(0, start);
    if (end && !partial.isEmpty()) {
        const QByteArray line = partial + '\n';
        partial.clear();
        lineSink(line, isSceneErrorLine(line));
    }
}

// Takes what the pipe holds now, under pipeLock; false at its end.
bool takeAvailable() {
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(readEnd, buffer, sizeof buffer);
        if (got > 0) {
            handOn(buffer, got, false);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0) {
            handOn(buffer, 0, true);
            return false;
        }
        return true; // EAGAIN: empty for now
    }
}

void readLoop() {
    for (;;) {
        pollfd wait = {readEnd, POLLIN, 0};
        if (::poll(&wait, 1, -1) < 0 && errno != EINTR)
            return;
        std::lock_guard<std::mutex> locker(pipeLock);
        if (!takeAvailable())
            return;
    }
}

// The process is dying: what the pipe still holds goes to the original standard error as it
// is, so that nothing is lost.
void dumpPipe() {
    if (originalErr < 0)
        return;
    ::dup2(originalOut, 1);
    ::dup2(originalErr, 2);
    char buffer[4096];
    for (ssize_t got; (got = ::read(readEnd, buffer, sizeof buffer)) > 0;)
        writeAll(originalErr, buffer, size_t(got));
}

// A signal that ends the process: the pipe dumped, and the signal takes its course.
void endBySignal(int signal) {
    dumpPipe();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void stopAtExit() {
    stopOutputCapture();
}

} // namespace

bool isSceneErrorLine(const QByteArray& line) {
    static const char* const starts[] = {"ERROR",
                                         "Error",
                                         "WARNING",
                                         "unit cannot be found",
                                         "command string has too few fields",
                                         "terminate called"};
    for (const char* start : starts)
        if (line.startsWith(start))
            return true;
    // A failed precondition, the C library's and MPI's "*** ..." and a sanitizer's "==<pid>=="
    // lines: the process ends, and the lines say why.
    static const QRegularExpression dying("^==\\d+==|\\*\\*\\* ");
    return line.contains(": precondition failed: ") || dying.match(line).hasMatch();
}

bool startOutputCapture(CapturedLineSink sink) {
    if (readEnd >= 0)
        return true;
    int ends[2];
    if (::pipe(ends) != 0)
        return false;
    std::fflush(stdout);
    std::fflush(stderr);
    originalOut = ::dup(1);
    originalErr = ::dup(2);
    if (originalOut < 0 || originalErr < 0 || ::dup2(ends[1], 1) < 0 || ::dup2(ends[1], 2) < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return false;
    }
    ::close(ends[1]);
    ::fcntl(originalOut, F_SETFD, FD_CLOEXEC);
    ::fcntl(originalErr, F_SETFD, FD_CLOEXEC);
    ::fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    readEnd = ends[0];
    lineSink = std::move(sink);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    reader = std::thread(readLoop);
    readerId = reader.get_id();
    std::atexit(stopAtExit);
    if (&__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(dumpPipe);
    for (int signal :
         {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
        struct sigaction now;
        // A handler that is there already (a sanitizer's, a debugger's) stays.
        if (::sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_DFL)
            std::signal(signal, endBySignal);
    }
    return true;
}

bool outputCaptured() {
    return readEnd >= 0 && originalErr >= 0;
}

void drainCapturedOutput() {
    if (!outputCaptured() || std::this_thread::get_id() == readerId)
        return;
    std::fflush(stdout);
    std::lock_guard<std::mutex> locker(pipeLock);
    if (readEnd >= 0)
        takeAvailable();
}

bool streamIsTerminal(int stream) {
    const int original = stream == 1 ? originalOut : originalErr;
    return ::isatty(outputCaptured() ? original : stream) == 1;
}

void writeToTerminal(int stream, const QByteArray& bytes) {
    if (!outputCaptured()) {
        std::FILE* file = stream == 1 ? stdout : stderr;
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file);
        std::fflush(file);
        return;
    }
    writeAll(stream == 1 ? originalOut : originalErr, bytes.constData(), size_t(bytes.size()));
}

void stopOutputCapture() {
    if (!reader.joinable() || std::this_thread::get_id() == readerId)
        return;
    std::fflush(stdout);
    std::fflush(stderr);
    // The pipe's only writers are descriptors 1 and 2: once they are the original ones again,
    // the thread reads to the pipe's end and hands on the last partial line.
    ::dup2(originalOut, 1);
    ::dup2(originalErr, 2);
    reader.join();
    {
        std::lock_guard<std::mutex> locker(pipeLock);
        takeAvailable();
        ::close(readEnd);
        readEnd = -1;
    }
}
