// MessageParser: reading header lines and document bodies from the bytes as they come.
#include "live/messageparser.h"

#include <QXmlStreamReader>

#include "base/escape.h"

namespace {
// A header, shortened and escaped for a message.
QString shown(const QByteArray& text) {
    // The limit applies before escaping, so the shown text may be longer than 40 characters.
    const int most = 40;
    QString result = escapedBytes(text.left(most));
    return text.size() > most ? result + QStringLiteral("...") : result;
}
} // namespace

// Cuts the stream into messages however the bytes are split between calls. A negative bodyLeft
// means that a header line comes next, otherwise a body of that many bytes does. After "scenario
// 5" and a newline, the bytes "<a/>" with their newline make a whole document; with only "<a"
// there, the call returns true and keeps them for the next one.
bool MessageParser::feed(const QByteArray& bytes, QVector<LiveMessage>* messages,
                         LiveProblem* problem) {
    if (broken)
        return false;
    buffer += bytes;
    // An empty document is complete as soon as its header is.
    while (!buffer.isEmpty() || bodyLeft == 0) {
        if (bodyLeft >= 0) {
            if (buffer.size() < bodyLeft)
                return true;
            LiveMessage message;
            message.kind = LiveMessage::Scenario;
            message.document = buffer.left(int(bodyLeft));
            // Lines inside a document count too, so later problems are placed by their line in the
            // whole stream.
            streamLine += message.document.count('\n');
            buffer.remove(0, int(bodyLeft));
            bodyLeft = -1;
            messages->append(message);
            continue;
        }
        const int end = buffer.indexOf('\n');
        // The length is limited even while no newline has come; otherwise a stream without
        // newlines would grow the buffer without end. Exactly maxHeader bytes may still wait for
        // their newline.
        if (end < 0 || end > maxHeader) {
            if (end < 0 && buffer.size() <= maxHeader)
                return true;
            broken = true;
            *problem = {streamLine, 1,
                        QStringLiteral("header line longer than %1 bytes").arg(maxHeader)};
            return false;
        }
        const QByteArray text = buffer.left(end);
        buffer.remove(0, end + 1);
        if (!header(text, messages, problem)) {
            broken = true;
            buffer.clear();
            bodyLeft = -1;
            return false;
        }
        // Counted only after header() has run, so its problems name the header's own line.
        ++streamLine;
    }
    return true;
}

// A command becomes a message at once, while a scenario header only sets bodyLeft for feed().
// False means that the start of the next message is unknown, which ends the stream.
bool MessageParser::header(const QByteArray& text, QVector<LiveMessage>* messages,
                           LiveProblem* problem) {
    static const QByteArray scenario("scenario ");
    static const QByteArray command("command ");
    if (text.startsWith(command)) {
        LiveMessage message;
        message.kind = LiveMessage::Command;
        const QByteArray bytes = text.mid(command.size());
        // Bytes that are not UTF-8 turn into replacement characters, so converting back gives
        // other bytes: FF comes back as EF BF BD.
        message.command = QString::fromUtf8(bytes);
        // The scene prints the strings it cannot use: control characters would reach the
        // terminal.
        if (message.command.toUtf8() != bytes || controlAt(message.command) >= 0) {
            message.refusal = QStringLiteral("command string \"%1\" is not UTF-8 text without "
                                             "control characters")
                                  .arg(shown(bytes));
            message.line = streamLine;
            // Columns start at 1: "command " has 8 bytes, so the string begins at column 9.
            message.column = command.size() + 1;
        }
        messages->append(message);
        // The line's end is known even when its string is refused, so the stream goes on.
        return true;
    }
    if (!text.startsWith(scenario)) {
        *problem = {streamLine, 1,
                    QStringLiteral("unknown header \"%1\": a message starts with \"scenario "
                                   "<byte count>\" or \"command <command string>\"")
                        .arg(shown(text))};
        return false;
    }
    const QByteArray count = text.mid(scenario.size());
    // Eighteen digits fit a qint64, so the conversion below cannot overflow. Signs and spaces are
    // refused too.
    bool digits = !count.isEmpty() && count.size() <= 18;
    for (char c : count)
        digits = digits && c >= '0' && c <= '9';
    if (!digits) {
        *problem = {
            streamLine, scenario.size() + 1,
            QStringLiteral("byte count \"%1\" is not a whole number of bytes").arg(shown(count))};
        return false;
    }
    const qint64 bytes = count.toLongLong();
    // Judged by the header alone, before the body is waited for.
    if (bytes > maxDocument) {
        *problem = {streamLine, scenario.size() + 1,
                    QStringLiteral("document of %1 bytes is over the limit of %2 bytes "
                                   "(--max-document)")
                        .arg(bytes)
                        .arg(maxDocument)};
        return false;
    }
    bodyLeft = bytes;
    return true;
}

bool checkLiveDocument(const QByteArray& document, LiveProblem* problem, int maxAttributes) {
    // The attribute limit is checked first, so the XML reader gets only documents that keep it.
    AttributeScan scan(maxAttributes);
    if (!scan.feed(document)) {
        *problem = {int(scan.line()), int(scan.column()), scan.message()};
        return false;
    }
    QXmlStreamReader reader(document);
    bool root = false;
    // Reading goes on past a good root to the end, so that a fault in the last element is found as
    // well. An error also ends the loop.
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && !root) {
            root = true;
            if (reader.name() != QLatin1String("scenario")) {
                *problem = {int(reader.lineNumber()), int(reader.columnNumber()),
                            QStringLiteral("the root element is \"%1\", not \"scenario\"")
                                .arg(reader.name().toString())};
                return false;
            }
        }
    }
    // An empty document ends up here too, since the reader reports a premature end.
    if (reader.hasError()) {
        *problem = {int(reader.lineNumber()), int(reader.columnNumber()),
                    QStringLiteral("not well formed: %1").arg(reader.errorString())};
        return false;
    }
    return true;
}
