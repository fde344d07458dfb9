// Capturing Qt's debug stream and the standard error and output streams in tests.
#ifndef CAPTURE_H
#define CAPTURE_H

#include <QString>
#include <QStringList>
#include <string>

// Collects every Qt message while alive, and passes nothing on.
class DebugCapture {
  public:
    DebugCapture();
    ~DebugCapture();
    QStringList lines() const;
    bool contains(const QString& line) const { return lines().contains(line); }
};

// Redirects a standard stream (stdout or stderr, as fd 1 or 2) into a temporary file while
// alive; text() returns what was written so far.
class StreamCapture {
  public:
    explicit StreamCapture(int fd);
    ~StreamCapture();
    std::string text();

  private:
    int fd;
    int saved;
    std::string path;
};

#endif
