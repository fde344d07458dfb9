// Messages: the host's handler of Qt's messages, which keeps the scene's debug output quiet.
#ifndef MESSAGES_H
#define MESSAGES_H

#include <QString>

// Installs the host's message handler. Debug and info messages (the scene's debug output)
// go to standard error only when the report mode is verbose, and to the log file when one is
// named; warnings and worse always go to standard error, and to the log file as well. The
// messages are formatted as Qt's own handler does. False with *error when the log file cannot
// be opened. The log file is written to a temporary file and takes its name only when
// finishMessageLog commits it (at the latest when the process exits), so that a failed write
// leaves an older log as it was.
bool installMessageHandler(const QString& logFile, QString* error);

// Ends the log file: renames the written log to its name. False with *error (naming the file
// and the reason) when it could not be written whole; true when there is no log.
bool finishMessageLog(QString* error);

#endif
