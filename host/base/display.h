// Display: whether the X display that the host's windows need can be reached.
#ifndef DISPLAY_H
#define DISPLAY_H

#include <QString>
#include <QStringList>

// The host draws in windows, hidden ones too, so Qt's X platform needs a display, and without
// one it would abort. True when the platform (-platform or QT_QPA_PLATFORM) is another one,
// or the display (-display or DISPLAY) accepts a connection; otherwise false with *error
// saying how to get one.
bool checkDisplay(const QStringList& arguments, QString* error);

// The arguments without the platform options that the GUI application takes for itself
// (-platform and -display, each with its value).
QStringList withoutQtOptions(const QStringList& arguments);

#endif
