// Shared set-up of the fuzz targets: a Qt application, a private stage directory, and an
// OpenGL context for the targets that draw what they read.
#ifndef FUZZSUPPORT_H
#define FUZZSUPPORT_H

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace fuzzsupport {

// Creates the application (once; a GUI one when gui is set, which needs an X display) and
// silences the scene's debug output. The run's working directory stays the one it was started
// in, so that libFuzzer's relative paths (corpus folders, -fork, -minimize_crash) keep their
// meaning; its artifacts go there with a path made absolute, as an input that crashes may
// do so while the stage directory is the working directory. Call from LLVMFuzzerInitialize
// with its arguments.
void setUp(int* argc, char*** argv, bool gui = false);

// The temporary stage directory, made on first use and removed when the process ends, also
// when it ends by a crash.
QString stage();

// Writes a file below the stage directory, making its folders.
void writeFile(const QString& relativePath, const QByteArray& content);

// The stage directory as the working directory while it lives, for the scene's fixed
// relative paths ("scene/<name>.scn", the globe tile two levels up, a scenario's terrain).
class InStage {
  public:
    InStage();
    ~InStage();
    InStage(const InStage&) = delete;
    InStage& operator=(const InStage&) = delete;

  private:
    QString previous;
};

// Makes an OpenGL context current on an offscreen surface; every calls-th call replaces it
// with a new one, so that the display lists the drawing keeps for the life of a context do
// not pile up over a run. Needs setUp(..., true).
void currentContext(int calls = 200);

// Ends the run as a finding: the target's name and what went wrong on standard error, then
// abort, which libFuzzer reports with the input.
[[noreturn]] void fail(const char* target, const char* why);

inline QByteArray bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), int(size));
}

} // namespace fuzzsupport

#endif
