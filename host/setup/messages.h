// Messages: the host's handler of Qt's messages, which keeps the scene's debug output quiet.
#ifndef MESSAGES_H
#define MESSAGES_H

#include <QString>

// Installs the host's message handler. Debug and info messages (the scene's debug output)
// go to standard error only when verbose, and to the log file when one is named; warnings
// and worse always go to standard error, and to the log file as well. The messages are
// formatted as Qt's own handler does. False with *error when the log file cannot be opened.
bool installMessageHandler(bool verbose, const QString& logFile, QString* error);

#endif
