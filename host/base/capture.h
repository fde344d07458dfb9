// OutputCapture: the process's standard output and error taken through one pipe, so that the
// scene's error lines always show and its chatter only with --verbose or in the log.
#ifndef CAPTURE_H
#define CAPTURE_H

#include <QByteArray>
#include <functional>

// Receives each captured line (with its line feed) in the order it was written; error is
// true for the scene's error lines, which are always shown.
using CapturedLineSink = std::function<void(const QByteArray& line, bool error)>;

// Whether a line the scene printed is one of its error lines ("ERROR …", "Error …",
// "WARNING …", "unit cannot be found…", a refused command string, a failed precondition)
// or a line of a dying process (an uncaught exception, the C library's, MPI's or a
// sanitizer's report), rather than its chatter.
bool isSceneErrorLine(const QByteArray& line);

// Starts the capture: descriptors 1 and 2 become one pipe, read by a thread that hands each
// line to sink; the original descriptors are kept for the host's own lines. Standard output
// is made unbuffered, so that its lines and standard error's keep their order. Called by the
// program only, never by the library in a test process. False when no pipe could be made
// (the streams stay as they were).
bool startOutputCapture(CapturedLineSink sink);

// Whether the capture runs.
bool outputCaptured();

// Hands every byte written to the pipe so far to the sink (a partial last line too), before
// the caller writes a line of its own, so that the order is kept. Not from the sink.
void drainCapturedOutput();

// Writes bytes to the original standard output (1) or error (2), or to the stream itself
// when nothing is captured.
void writeToTerminal(int stream, const QByteArray& bytes);

// Whether the original standard output (1) or error (2) is a terminal, captured or not.
bool streamIsTerminal(int stream);

// Drains the pipe and puts the original descriptors back; at exit, and before a signal ends
// the process.
void stopOutputCapture();

#endif
