// The category of the scene core's debug lines, and lines written many in a row.
#include "logging.h"

#include <charconv>

const QLoggingCategory& sceneLog() {
    return *QLoggingCategory::defaultCategory();
}

void debugText(const char* file, int line, const char* function, const QString& text) {
    const QMessageLogContext context(file, line, function, sceneLog().categoryName());
    qt_message_output(QtDebugMsg, context, text);
}

DebugLines::DebugLines(const char* file, int line, const char* function)
    : context(file, line, function, sceneLog().categoryName()) {}

DebugLines& DebugLines::operator<<(int number) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    return *this << QLatin1String(digits, int(end - digits));
}

void DebugLines::send() {
    qt_message_output(QtDebugMsg, context, buffer);
    // Keeps the text's room for the next line, unless the handler kept the text itself.
    buffer.resize(0);
}
