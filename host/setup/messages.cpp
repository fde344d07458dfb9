// Messages: debug output by choice, warnings and errors always.
#include "messages.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <cstdio>

namespace {

// Messages come from every rendering thread; the lock keeps their lines whole.
QMutex outputLock;
bool showDebug = false;
// Null until installMessageHandler opens a log file; from then on handleMessage writes every
// message to it, whatever showDebug says.
FILE* logOutput = nullptr;

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const bool debug = type == QtDebugMsg || type == QtInfoMsg;
    // A debug message with nowhere to go is dropped here, before the cost of formatting it.
    if (debug && !showDebug && !logOutput)
        return;
    // Formatted before the lock is taken, so that threads wait for each other's writes only.
    const QByteArray line = (qFormatLogMessage(type, context, message) + '\n').toLocal8Bit();
    QMutexLocker locker(&outputLock);
    if (!debug || showDebug) {
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        std::fflush(stderr);
    }
    if (logOutput) {
        std::fwrite(line.constData(), 1, size_t(line.size()), logOutput);
        std::fflush(logOutput);
    }
}

} // namespace

bool installMessageHandler(bool verbose, const QString& logFile, QString* error) {
    if (!logFile.isEmpty()) {
        logOutput = std::fopen(QFile::encodeName(logFile).constData(), "w");
        if (!logOutput) {
            *error = QStringLiteral("cannot write the log file %1").arg(logFile);
            return false;
        }
    }
    // Both settings are in place before the handler is installed, because handleMessage reads them
    // without the lock.
    showDebug = verbose;
    qInstallMessageHandler(handleMessage);
    return true;
}
