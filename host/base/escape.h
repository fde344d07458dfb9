// Escape: bytes and text from outside made safe to print on a terminal.
#ifndef ESCAPE_H
#define ESCAPE_H

#include <QByteArray>
#include <QString>

// Every byte outside printable ASCII (0x20 to 0x7e) written as \r, \n, \t or \xNN (\x1b for
// ESC); printable ASCII, the backslash too, stays as it is, so escaping twice changes nothing.
QString escapedBytes(const QByteArray& bytes);

// The same for text: every byte of its UTF-8 outside printable ASCII escaped.
QString escapedText(const QString& text);

// Where text holds its first control character (C0 but the tab, DEL or C1), or -1.
int controlAt(const QString& text);

// Text with its control characters escaped as escapedText does (C0 but the line feed and the
// tab, DEL and C1), other characters as they are: for messages of many lines.
QString escapedControls(const QString& text);

#endif
