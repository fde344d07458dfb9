// Running the reference host program from tests, and reading the frames it writes.
#include "hostrun.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

// Runs the host as a child process and measures the pictures it writes. runHost only starts the
// process; finishProcess waits, stops it if needed and collects the result, and also serves
// processes that a test started itself. HostStage supplies the directory and arguments that tie a
// run to its own files, and the pixel counters share one loop and differ in their colour test.
HostRun runHost(const QStringList& arguments, const QProcessEnvironment& environment,
                int timeoutMs) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(STAGEVIEW_HOST, arguments);
    return finishProcess(process, timeoutMs);
}

QProcessEnvironment foreignEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("LD_PRELOAD");
    return environment;
}

HostRun finishProcess(QProcess& process, int timeoutMs) {
    const bool finished = process.waitForFinished(timeoutMs);
    if (!finished) {
        process.kill();
        // kill does not wait for the end, so this second wait lets the process go before its
        // output is read and the QProcess is destroyed.
        process.waitForFinished();
    }
    // An exit code means something only after a normal exit. The output is collected in every
    // case, so a run that was stopped still shows what it wrote until then.
    return {finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

HostStage::HostStage(const QByteArray& definition) {
    write("scene/basicstage.scn", definition);
}

QString HostStage::path(const QString& name) const {
    return QDir(dir.path()).filePath(name);
}

QString HostStage::write(const QString& name, const QByteArray& content) const {
    const QString full = path(name);
    // Opening a file for writing does not create its folders; mkpath also succeeds when they exist
    // already.
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile file(full);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(full);
    file.write(content);
    return full;
}

QStringList HostStage::arguments(const QString& scenario, const QStringList& more) const {
    return QStringList{"--stage", "basicstage", "--stage-dir", dir.path(),    "--scenario",
                       scenario,  "--size",     "160x120",     "--shots-dir", dir.path()} +
           more;
}

const char* const roadOfOneCommand = R"(frame
png start.png
wand-pixel 80 60
click button3
frame
png selected.png
wand -0.75 -0.6 -1
click button1
frame
png menu.png
wand 0 1 -3
frame
click button3
frame
)";

bool isBackground(QRgb pixel) {
    // The clear colour is 179, 179, 230 here, so red passes from 177 to 181 and fails at 182. The
    // slack covers rounding: 0.7 of 255 is 178.5, halfway between two values.
    return std::abs(qRed(pixel) - qRed(frameBackground)) <= 2 &&
           std::abs(qGreen(pixel) - qGreen(frameBackground)) <= 2 &&
           std::abs(qBlue(pixel) - qBlue(frameBackground)) <= 2;
}

namespace {
// A null image has no width or height and counts 0.
int countPixels(const QImage& image, const std::function<bool(QRgb)>& counts) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += counts(image.pixel(x, y));
    return count;
}
} // namespace

int coveredPixels(const QImage& image) {
    return countPixels(image, [](QRgb p) { return !isBackground(p); });
}

int selectionPixels(const QImage& image) {
    // Green must lead red by more than 30 and blue by more than 10: (100, 140, 120) counts, while
    // the background, with equal red and green, does not.
    return countPixels(
        image, [](QRgb p) { return qGreen(p) > qRed(p) + 30 && qGreen(p) > qBlue(p) + 10; });
}

int menuPixels(const QImage& image) {
    // The match is exact and includes the alpha of 255 that qRgb sets; a grey of 127 or 129 is not
    // counted.
    return countPixels(image, [](QRgb p) { return p == qRgb(128, 128, 128); });
}
