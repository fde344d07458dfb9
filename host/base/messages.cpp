// Messages: debug output by choice, warnings and errors always.
#include "base/messages.h"

#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "base/escape.h"
#include "base/report.h"

namespace {

// Messages come from every rendering thread; the lock keeps their lines whole.
QMutex outputLock;
// The log goes to a temporary file beside it, renamed to its name when the host ends.
std::unique_ptr<QSaveFile> logOutput;
// Why a write to the log failed, if one did.
QString logError;

// A process that ends by exit() instead of returning from main keeps its log too.
void commitAtExit() {
    QString error;
    if (!finishMessageLog(&error))
        reportProblem(error);
}

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const bool debug = type == QtDebugMsg || type == QtInfoMsg;
    const bool showDebug = reportMode().verbose;
    if (debug && !showDebug && !logOutput)
        return;
    // The scene's messages may quote the documents it reads.
    const QByteArray line =
        (qFormatLogMessage(type, context, escapedControls(message)) + '\n').toLocal8Bit();
    QMutexLocker locker(&outputLock);
    if (!debug || showDebug) {
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        std::fflush(stderr);
    }
    if (logOutput && logError.isEmpty()) {
        if (logOutput->write(line) != line.size() || !logOutput->flush())
            logError = logOutput->errorString();
    }
}

} // namespace

bool installMessageHandler(const QString& logFile, QString* error) {
    if (!logFile.isEmpty()) {
        const QFileInfo target(logFile);
        QString reason;
        auto file = std::make_unique<QSaveFile>(logFile);
        if (target.exists() && !target.isFile())
            reason = QStringLiteral("is not a regular file");
        else if (!file->open(QIODevice::WriteOnly))
            reason = file->errorString();
        if (!reason.isEmpty()) {
            *error = QStringLiteral("cannot write the log file %1: %2").arg(logFile, reason);
            return false;
        }
        logOutput = std::move(file);
        std::atexit(commitAtExit);
    }
    qInstallMessageHandler(handleMessage);
    return true;
}

bool finishMessageLog(QString* error) {
    QMutexLocker locker(&outputLock);
    if (!logOutput)
        return true;
    const std::unique_ptr<QSaveFile> file = std::move(logOutput);
    // A failed write is not seen by commit(), which would rename what was written.
    if (logError.isEmpty() && file->flush() && file->commit())
        return true;
    const QString reason = logError.isEmpty() ? file->errorString() : logError;
    file->cancelWriting();
    *error = QStringLiteral("cannot write the log file %1: %2").arg(file->fileName(), reason);
    return false;
}
