// The category and the stream of every debug line of the scene core.
#ifndef LOGGING_H
#define LOGGING_H

#include <QDebug>
#include <QLoggingCategory>
#include <QString>
#include <QStringView>

// Qt's default category, the one qDebug() writes to: Qt's default message handler prints its
// lines with nothing in front. The rule "default.debug=false" or a category filter silences it.
const QLoggingCategory& sceneLog();

// One debug line, text exactly as written: no quotes and no spaces added between parts.
// qCDebug tests the category first, so debug output that is switched off costs no formatting.
#define SCENE_DEBUG() qCDebug(sceneLog).noquote().nospace()

// One fixed line, exactly as SCENE_DEBUG() << "text" writes it, without the stream that a
// QDebug makes for every line: for lines written once per object read.
#define SCENE_DEBUG_TEXT(text)                                                                     \
    do {                                                                                           \
        if (sceneLog().isDebugEnabled())                                                           \
            debugText(QT_MESSAGELOG_FILE, QT_MESSAGELOG_LINE, QT_MESSAGELOG_FUNC,                  \
                      QStringLiteral(text));                                                       \
    } while (false)
void debugText(const char* file, int line, const char* function, const QString& text);

// Debug lines written many in a row (a dump of every object): each line is built once in a
// text kept from line to line and handed to the message handler as SCENE_DEBUG() hands its
// own, with no stream behind it. Cheap to make; test sceneLog().isDebugEnabled() before
// building a line.
class DebugLines {
  public:
    DebugLines(const char* file, int line, const char* function);
    DebugLines(const DebugLines&) = delete;
    DebugLines& operator=(const DebugLines&) = delete;

    template <int N> DebugLines& operator<<(const char (&text)[N]) {
        return *this << QLatin1String(text, N - 1);
    }
    DebugLines& operator<<(QLatin1String text) {
        buffer.append(text);
        return *this;
    }
    DebugLines& operator<<(QStringView text) {
        buffer.append(text.data(), int(text.size()));
        return *this;
    }
    DebugLines& operator<<(const QString& text) { return *this << QStringView(text); }
    // Decimal digits, as the debug stream writes an int.
    DebugLines& operator<<(int number);

    // Writes the line built so far and starts the next.
    void send();

  private:
    QMessageLogContext context;
    QString buffer;
};

// The debug lines of the place where they are written, as SCENE_DEBUG() names it.
#define SCENE_DEBUG_LINES() DebugLines(QT_MESSAGELOG_FILE, QT_MESSAGELOG_LINE, QT_MESSAGELOG_FUNC)

#endif
