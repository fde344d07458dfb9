// Reports: the host's lines on standard output and standard error, and its range wording.
#include "base/report.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>
#include <cstdio>

#include "base/escape.h"

namespace {

ReportMode mode;
// Lines come from the rendering threads too; the lock keeps them whole.
QMutex streamLock;

void write(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    QMutexLocker locker(&streamLock);
    // Standard output first, so that what the host said before a problem comes before it.
    std::fflush(stdout);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

void setReportMode(const ReportMode& given) {
    mode = given;
}

const ReportMode& reportMode() {
    return mode;
}

QString prefixed(const QString& line) {
    return QStringLiteral("stagehost: ") + line;
}

void reportLines(const QStringList& lines) {
    if (mode.quiet)
        return;
    QString text;
    for (const QString& line : lines)
        text += prefixed(line) + '\n';
    write(stdout, text);
}

void reportOutput(const QString& text) {
    write(stdout, text);
}

void reportProblem(const QString& line) {
    write(stderr, prefixed(line) + '\n');
}

void reportErrorLine(const QString& line) {
    write(stderr, line + '\n');
}

void reportWarning(const QString& message) {
    qWarning().noquote() << prefixed(QStringLiteral("warning: %1").arg(message));
}

void reportOutside(const QString& message) {
    reportProblem(escapedText(message));
}

int reportFailure(const QString& message) {
    reportProblem(message);
    return 1;
}

QString outOfRange(const QString& value, const QString& range) {
    return QStringLiteral("%1 is out of range: it needs %2").arg(value, range);
}

bool within(double x, double low, double high) {
    return x >= low && x <= high;
}
