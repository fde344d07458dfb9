// Reports: the host's lines on standard output and its failures on standard error.
#ifndef REPORT_H
#define REPORT_H

#include <QString>
#include <QStringList>

// Prints each line as "stagehost: <line>" on standard output.
void reportLines(const QStringList& lines);

// Gives "stagehost: warning: <message>" as a Qt warning, which always shows.
void reportWarning(const QString& message);

// Prints "stagehost: <message>" on standard error with every byte outside printable ASCII
// escaped: for the lines that quote what came from outside (clients, trackers, files).
void reportOutside(const QString& message);

// Prints "stagehost: <message>" on standard error and returns the exit status of a failure.
int reportFailure(const QString& message);

#endif
