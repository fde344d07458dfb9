// HostWindow: the host in a real window, found and driven with xdotool.
#include "hostwindow.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

#include "hostrun.h"

namespace {
// One xdotool run on display; its output, and false when it failed or took too long.
bool runXdotool(const QString& display, const QStringList& arguments, QString* out = nullptr) {
    QProcess tool;
    QProcessEnvironment environment = foreignEnvironment();
    environment.insert("DISPLAY", display);
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral("xdotool"), arguments);
    // Also false when xdotool could not be started. The wait after the kill lets the process end
    // before its QProcess is destroyed, and out stays untouched.
    if (!tool.waitForFinished(20000)) {
        tool.kill();
        tool.waitForFinished();
        return false;
    }
    if (out)
        *out = QString::fromUtf8(tool.readAllStandardOutput());
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}
} // namespace

// When the server does not come up, display stays empty and the host is not started; ready() then
// returns false at once.
HostWindow::HostWindow(const QStringList& arguments) {
    if (!startServer())
        return;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display);
    // The server is started without an authority file, so one inherited from the caller's display
    // does not belong to it.
    environment.remove("XAUTHORITY");
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(STAGEVIEW_HOST, QStringList{"--window"} + arguments);
}

bool HostWindow::startServer() {
    // The server picks a free display and writes its number to standard output. -noreset:
    // it would start over whenever its last client leaves, refusing who connects meanwhile.
    server.setProcessEnvironment(foreignEnvironment());
    server.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1920x1080x24",
                                          "-nolisten", "tcp", "-noreset"});
    QElapsedTimer waited;
    waited.start();
    QByteArray number;
    // The number may arrive in pieces, so only the line feed shows that it is complete: "9" could
    // still become "99". Short waits let the deadline and a server that has exited be noticed.
    while (!number.contains('\n') && waited.elapsed() < 30000 &&
           server.state() != QProcess::NotRunning) {
        server.waitForReadyRead(100);
        number += server.readAllStandardOutput();
    }
    if (!number.contains('\n'))
        return false;
    display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    return true;
}

// The host goes first because it is a client of the server. The server is asked to terminate
// before it is killed, so that it can clean up after itself.
HostWindow::~HostWindow() {
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(10000);
    }
    if (server.state() != QProcess::NotRunning) {
        server.terminate();
        if (!server.waitForFinished(10000)) {
            server.kill();
            server.waitForFinished(10000);
        }
    }
}

QString HostWindow::output() {
    // Text is only ever appended, so a message that arrives in pieces can still be matched, and
    // screenshot() can count all paths from the start.
    seen += QString::fromUtf8(process.readAll());
    return seen;
}

bool HostWindow::waitFor(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        // The deadline is checked between calls of condition, so a slow condition can run past it.
        // One last call decides the result.
        if (waited.elapsed() > timeoutMs || process.state() == QProcess::NotRunning)
            return condition();
        // Returns early when output comes; otherwise it sets the pause between two tries.
        process.waitForReadyRead(50);
        output();
    }
    return true;
}

bool HostWindow::ready(int timeoutMs) {
    if (display.isEmpty())
        return false;
    const QString pid = QString::number(process.processId());
    // The search for the window and the wait for the first frame each get the full timeoutMs.
    const bool found = waitFor(
        [&] {
            QString out;
            if (!runXdotool(display, {"search", "--onlyvisible", "--pid", pid}, &out))
                return false;
            // With no match yet the list is empty and value(0) gives an empty string, which keeps
            // the wait going.
            windowId = out.split('\n', Qt::SkipEmptyParts).value(0);
            return !windowId.isEmpty();
        },
        timeoutMs);
    return found &&
           waitFor([this] { return seen.contains("first frame in context 1 drawn"); }, timeoutMs);
}

bool HostWindow::xdo(QStringList arguments) {
    arguments.replaceInStrings(QStringLiteral("%w"), windowId);
    return runXdotool(display, arguments);
}

bool HostWindow::key(const QString& name, bool focus) {
    // When focusing fails, no key is sent, so it cannot reach another window.
    return (!focus || xdo({"windowfocus", "--sync", "%w"})) && xdo({"key", name});
}

QImage HostWindow::screenshot(QString* path, bool focus) {
    if (!key("s", focus))
        return QImage();
    // The number of paths that must have been seen by now: the third screenshot waits for three,
    // so an earlier path is not taken for the new one.
    ++shots;
    static const QRegularExpression wrote(QStringLiteral("wrote (\\S+stagehost-\\S+\\.png)"));
    QStringList paths;
    waitFor([&] {
        // The condition runs many times over the whole output, so each try counts afresh.
        paths.clear();
        auto match = wrote.globalMatch(seen);
        while (match.hasNext())
            paths << match.next().captured(1);
        return paths.size() >= shots;
    });
    if (paths.size() < shots)
        return QImage();
    // Takes in paths beyond the expected one, for instance from an S sent through key(), so that
    // the next call waits for a newer one.
    shots = paths.size();
    if (path)
        *path = paths.last();
    return QImage(paths.last());
}

QImage HostWindow::screenshotOfSize(const QSize& size) {
    QImage image;
    waitFor(
        [&] {
            // Each try presses S again and waits for its own file. The last image may have the
            // wrong size, hence the second check after the wait.
            image = screenshot();
            return image.size() == size;
        },
        30000);
    return image.size() == size ? image : QImage();
}

int HostWindow::quit() {
    if (process.state() != QProcess::NotRunning)
        key("Escape");
    // Also collects the exit code of a host that has already ended, in which case no key is sent.
    const HostRun run = finishProcess(process, 30000);
    return run.exitCode;
}
