// Reports: the host's lines on standard output and its failures on standard error.
#include "base/report.h"

#include <QDebug>
#include <cstdio>

#include "base/escape.h"

void reportLines(const QStringList& lines) {
    for (const QString& line : lines)
        std::printf("stagehost: %s\n", qPrintable(line));
    std::fflush(stdout);
}

void reportWarning(const QString& message) {
    qWarning().noquote() << QStringLiteral("stagehost: warning: %1").arg(message);
}

void reportOutside(const QString& message) {
    std::fprintf(stderr, "stagehost: %s\n", qPrintable(escapedText(message)));
    std::fflush(stderr);
}

int reportFailure(const QString& message) {
    std::fprintf(stderr, "stagehost: %s\n", qPrintable(message));
    return 1;
}
