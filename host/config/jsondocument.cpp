// JSON documents the host reads: the nesting guard and the parse.
#include "config/jsondocument.h"

#include <QJsonParseError>

// Guards and runs the JSON parse: one pass over the raw bytes tracks bracket depth outside
// strings, and only text that passes goes to Qt's parser. The scan does not match bracket kinds or
// judge syntax, which is left to the parser.
int tooDeepAt(const QByteArray& text) {
    int depth = 0;
    bool inString = false;
    for (int i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skipping the byte after a backslash keeps an escaped quote from ending the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Nine opening brackets in a row return 8, the offset of the ninth.
            if (++depth > maxJsonNesting)
                return i;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return -1;
}

bool parseJsonDocument(const QString& name, const QByteArray& text, const QString& what,
                       QJsonDocument* document, QString* error) {
    const int deep = tooDeepAt(text);
    if (deep >= 0) {
        *error = QStringLiteral("%1: not a %2: arrays and objects nested deeper than %3 levels "
                                "at byte %4")
                     .arg(name, what)
                     .arg(maxJsonNesting)
                     .arg(deep);
        return false;
    }
    QJsonParseError parseError;
    *document = QJsonDocument::fromJson(text, &parseError);
    // fromJson returns a null document when parsing fails.
    if (document->isNull()) {
        *error = QStringLiteral("%1: not a JSON document: %2 at byte %3")
                     .arg(name, parseError.errorString())
                     .arg(parseError.offset);
        return false;
    }
    return true;
}
