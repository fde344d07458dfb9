// The host running in a real window under the test's X display, driven by xdotool's events.
#ifndef HOSTWINDOW_H
#define HOSTWINDOW_H

#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

// Starts an X server of its own (Xvfb, no window manager: other tests' windows and pointer
// moves cannot reach it), the host in it with --window and the arguments given, and finds
// its window by the process. Every wait is for a condition, bounded by a deadline, so a
// loaded machine only makes it slower.
class HostWindow {
  public:
    explicit HostWindow(const QStringList& arguments);
    ~HostWindow();

    // True once the window is shown and its first frame drawn (within timeoutMs).
    bool ready(int timeoutMs = 60000);
    // Runs xdotool with the arguments ("%w" stands for the window); true when it succeeded.
    bool xdo(QStringList arguments);
    // Sends a key, with the window given the focus first; unfocused, it goes where the X
    // server sends it (with no window manager: the window under the pointer).
    bool key(const QString& name, bool focus = true);
    // Waits until condition holds, reading the host's output meanwhile.
    bool waitFor(const std::function<bool()>& condition, int timeoutMs = 30000);
    // Standard output and error so far.
    QString output();
    // Presses S and waits for the screenshot it writes; null when none came.
    QImage screenshot(QString* path = nullptr, bool focus = true);
    // Presses S until a screenshot of that size comes (the window's new size reaches the
    // frames a little after the resize); null when none did in time.
    QImage screenshotOfSize(const QSize& size);
    // Ends the host with Escape; its exit code (-1 when it had to be killed).
    int quit();
    const QString& window() const { return windowId; }

  private:
    bool startServer();

    QProcess server;
    QString display; // ":<number>" of the server
    QProcess process;
    QString windowId;
    QString seen;
    int shots = 0;
};

#endif
