// Reports: every line the host prints, with its one prefix, and its one wording of a number
// out of range.
#ifndef REPORT_H
#define REPORT_H

#include <QString>
#include <QStringList>

// How much the host says, set once from its command line; every line asks it here.
struct ReportMode {
    bool quiet = false;   // no lines on the run's progress (--check prints only the problems)
    bool verbose = false; // the scene's debug output on standard error too (--verbose)
};
void setReportMode(const ReportMode& mode);
const ReportMode& reportMode();

// "stagehost: <line>": the host's prefix, on every line it says of its own.
QString prefixed(const QString& line);

// Prints each line as "stagehost: <line>" on standard output, unless quiet: what the run is
// doing.
void reportLines(const QStringList& lines);

// Prints the text as it is on standard output, quiet or not: what was asked for (the help,
// the version, the files' problems of --check, the pictures written).
void reportOutput(const QString& text);

// Prints "stagehost: <line>" on standard error: a problem that the run goes on after (a file's
// problem, a refused document), or the last line of a job that ends.
void reportProblem(const QString& line);

// Prints the line as it is on standard error, for a line already made with prefixed().
void reportErrorLine(const QString& line);

// Gives "stagehost: warning: <message>" as a Qt warning, which always shows.
void reportWarning(const QString& message);

// Prints "stagehost: <message>" on standard error with every byte outside printable ASCII
// escaped: for the lines that quote what came from outside (clients, trackers, files).
void reportOutside(const QString& message);

// Prints "stagehost: <message>" on standard error and returns the exit status of a failure.
int reportFailure(const QString& message);

// "<value> is out of range: it needs <range>": the one wording of a number outside what it
// may be, for the command line and the screen layout alike.
QString outOfRange(const QString& value, const QString& range);
// Whether low <= x <= high; never for NaN.
bool within(double x, double low, double high);

#endif
