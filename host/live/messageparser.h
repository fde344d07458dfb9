// MessageParser: splits a client's byte stream into scenario documents and command strings.
#ifndef MESSAGEPARSER_H
#define MESSAGEPARSER_H

#include <QByteArray>
#include <QString>
#include <QVector>

#include "base/attributescan.h"

// Where a message or a document went wrong, and why.
struct LiveProblem {
    int line = 0;
    int column = 0;
    QString reason;
};

struct LiveMessage {
    enum Kind { Scenario, Command };
    Kind kind = Command;
    QByteArray document; // Scenario: the document's bytes
    QString command;     // Command: the command string
    // A command string that is not passed on, why, and where its text starts in the stream.
    QString refusal;
    int line = 0;
    int column = 0;
};

// Messages are a header line, "scenario <byte count>" followed by exactly that many bytes, or
// "command <command string>". A header that is not one of these, or a byte count over the
// limit, ends the stream: nothing after it is read.
class MessageParser {
  public:
    explicit MessageParser(qint64 maxDocument) : maxDocument(maxDocument) {}

    // Appends bytes; the messages they complete go to *messages, in order. False, with
    // *problem (line and column in the stream), when a header is bad.
    bool feed(const QByteArray& bytes, QVector<LiveMessage>* messages, LiveProblem* problem);
    // Bytes of an unfinished message are held.
    bool midMessage() const { return !buffer.isEmpty() || bodyLeft >= 0; }
    // Bytes held for the unfinished message.
    qint64 held() const { return buffer.size(); }
    // The line of the stream that the next header would be on.
    int line() const { return streamLine; }

    // The longest header line read.
    static const int maxHeader = 65536;

  private:
    bool header(const QByteArray& text, QVector<LiveMessage>* messages, LiveProblem* problem);

    qint64 maxDocument;
    QByteArray buffer;
    qint64 bodyLeft = -1; // bytes of the document still to come, or -1 between messages
    int streamLine = 1;
    bool broken = false;
};

// Checks a scenario document before the scene sees it: no element of more than maxAttributes
// attributes (a linear scan before the XML reader), well formed, its root element "scenario"
// and nothing after it. False with *problem (line and column in the document).
bool checkLiveDocument(const QByteArray& document, LiveProblem* problem,
                       int maxAttributes = defaultMaxAttributes);

#endif
