// Fuzz target: a live client's byte stream split into messages (headers, byte counts,
// documents, commands), fed whole and in pieces whose sizes the input gives, and every
// document checked as the live feed checks it before the scene would see it.

#include "fuzzsupport.h"
#include "live/messageparser.h"

namespace {

// Small, so that the limit and the documents beyond it are reached.
const qint64 maxDocument = 4096;
const int maxAttributes = 16;

struct Result {
    QVector<LiveMessage> messages;
    bool ok = true;
    LiveProblem problem;
    bool midMessage = false;
    int line = 0;
};

// Feeds the stream in pieces of 1 to 8 bytes, their sizes from the stream's own bytes; with
// whole set, in one piece.
Result split(const QByteArray& stream, bool whole) {
    MessageParser parser(maxDocument);
    Result result;
    for (int at = 0; at < stream.size() && result.ok;) {
        const int piece = whole ? stream.size() : 1 + quint8(stream[at]) % 8;
        result.ok = parser.feed(stream.mid(at, piece), &result.messages, &result.problem);
        at += piece;
    }
    result.midMessage = parser.midMessage();
    result.line = parser.line();
    return result;
}

bool same(const LiveMessage& a, const LiveMessage& b) {
    return a.kind == b.kind && a.document == b.document && a.command == b.command;
}

// How the stream is cut must not change what it says.
void expectSame(const Result& whole, const Result& pieces) {
    bool equal = whole.ok == pieces.ok && whole.messages.size() == pieces.messages.size() &&
                 whole.midMessage == pieces.midMessage && whole.line == pieces.line;
    for (int i = 0; equal && i < whole.messages.size(); ++i)
        equal = same(whole.messages[i], pieces.messages[i]);
    if (equal && !whole.ok)
        equal = whole.problem.line == pieces.problem.line &&
                whole.problem.column == pieces.problem.column &&
                whole.problem.reason == pieces.problem.reason;
    if (!equal) {
        fuzzsupport::fail("fuzz_live", "the stream read whole and in pieces differs");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzsupport::setUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray stream = fuzzsupport::bytes(data, size);
    const Result whole = split(stream, true);
    expectSame(whole, split(stream, false));
    for (const LiveMessage& message : whole.messages) {
        if (message.kind != LiveMessage::Scenario)
            continue;
        LiveProblem problem;
        if (!checkLiveDocument(message.document, &problem, maxAttributes) &&
            (problem.line < 0 || problem.reason.isEmpty())) {
            fuzzsupport::fail("fuzz_live", "a document refused without a place or reason");
        }
    }
    return 0;
}
