// Running the reference host program from tests.
#include "hostrun.h"

#include <QColor>
#include <QProcess>
#include <cstdlib>

HostRun runHost(const QStringList& arguments, const QProcessEnvironment& environment,
                int timeoutMs) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(STAGEVIEW_HOST, arguments);
    const bool finished = process.waitForFinished(timeoutMs);
    if (!finished) {
        process.kill();
        process.waitForFinished();
    }
    return {finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

bool isBackground(QRgb pixel) {
    return std::abs(qRed(pixel) - qRed(frameBackground)) <= 2 &&
           std::abs(qGreen(pixel) - qGreen(frameBackground)) <= 2 &&
           std::abs(qBlue(pixel) - qBlue(frameBackground)) <= 2;
}
