// Escape: one byte at a time, printable ASCII as it is and the rest as an escape.
#include "base/escape.h"

namespace {

void appendEscaped(uchar byte, QString* out) {
    static const char digits[] = "0123456789abcdef";
    if (byte >= 0x20 && byte < 0x7f)
        *out += QChar(byte);
    else if (byte == '\r')
        *out += QLatin1String("\\r");
    else if (byte == '\n')
        *out += QLatin1String("\\n");
    else if (byte == '\t')
        *out += QLatin1String("\\t");
    else
        *out += QLatin1String("\\x") + QChar(digits[byte >> 4]) + QChar(digits[byte & 15]);
}

// C0 but the tab, DEL and C1; the line feed too, which only escapedControls keeps.
bool isControl(char16_t c) {
    return (c < 0x20 && c != '\t') || (c >= 0x7f && c < 0xa0);
}

} // namespace

QString escapedBytes(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    for (const char byte : bytes)
        appendEscaped(uchar(byte), &out);
    return out;
}

QString escapedText(const QString& text) {
    return escapedBytes(text.toUtf8());
}

int controlAt(const QString& text) {
    for (int k = 0; k < text.size(); ++k)
        if (text[k] != '\n' && isControl(text[k].unicode()))
            return k;
    return -1;
}

QString escapedControls(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == '\n' || !isControl(c.unicode())) {
            out += c;
            continue;
        }
        for (const char byte : QString(c).toUtf8())
            appendEscaped(uchar(byte), &out);
    }
    return out;
}
