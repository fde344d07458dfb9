// Running the reference host from tests on stage directories of their own, and reading its frames.
#ifndef HOSTRUN_H
#define HOSTRUN_H

#include <QImage>
#include <QProcessEnvironment>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class QProcess;

struct HostRun {
    int exitCode; // -1 when the host crashed or was stopped for taking too long
    QString out;
    QString err;
};

// Waits for a started process; one that takes longer than timeoutMs is killed, and gives -1
// as its exit code, as does one that crashed.
HostRun finishProcess(QProcess& process, int timeoutMs = 240000);

// The environment for programs that are not the project's (Python, shells): without the
// sanitizer runtime that the sanitizer job preloads into the tests, which would report those
// programs' own leaks.
QProcessEnvironment foreignEnvironment();

// Runs the host with arguments; a host that hangs is killed after timeoutMs, so that it fails
// its test instead of holding up the suite.
HostRun runHost(const QStringList& arguments,
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                int timeoutMs = 240000);

// A temporary stage directory for basicstage with the given scene definition; the files a
// test writes and the host's pictures go there (the working directory stays as it is).
class HostStage {
  public:
    explicit HostStage(const QByteArray& definition);

    QString path(const QString& name) const;
    // Writes a file below the stage directory, making its folders, and returns its path.
    QString write(const QString& name, const QByteArray& content) const;
    // Arguments that run basicstage here on scenario at 160 by 120 pixels, with the script's
    // pictures written here, followed by more.
    QStringList arguments(const QString& scenario, const QStringList& more) const;
    QImage image(const QString& name) const { return QImage(path(name)); }

  private:
    QTemporaryDir dir;
};

// The road of one command as script lines, on a 160 by 120 wall with the object to command
// in its middle, in a scene whose type lists "forward" first: a first frame (start.png), the
// object selected by its pixel (selected.png), its menu opened (menu.png; the menu's anchor
// two units beyond a wand at (0, 0, -1), forward on top, 1.4 to 1.8 up) and forward issued.
extern const char* const roadOfOneCommand;

// The frame's clear colour (0.7, 0.7, 0.9) in the host's PNG files.
constexpr QRgb frameBackground = 0xffb3b3e6;

// True for a pixel within 2 of the clear colour in every channel.
bool isBackground(QRgb pixel);

// Pixels that are not background.
int coveredPixels(const QImage& image);
// Pixels of the translucent green box around the selected object.
int selectionPixels(const QImage& image);
// Pixels of the command menu's grey entries.
int menuPixels(const QImage& image);

#endif
