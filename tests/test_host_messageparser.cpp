// Tests of the live message parser and the document check, from bytes.
#include <gtest/gtest.h>

#include "base/escape.h"
#include "casename.h"
#include "live/messageparser.h"

namespace {

// Only messages completed by this call are returned, since the list starts empty each time. The
// parser belongs to the caller and keeps its state, so a test can feed a stream in several calls
// and join the results.
QVector<LiveMessage> feedAll(MessageParser* parser, const QByteArray& bytes, bool* fine,
                             LiveProblem* problem) {
    QVector<LiveMessage> messages;
    *fine = parser->feed(bytes, &messages, problem);
    return messages;
}

TEST(MessageParser, SplitsDocumentsAndCommandsInOrder) {
    MessageParser parser(1000);
    bool fine = false;
    LiveProblem problem;
    const QByteArray doc = "<scenario>\n</scenario>\n";
    // The count in the header comes from the document itself, here 11 + 12 = 23 bytes. The next
    // header follows the document directly, with no separator of its own.
    const auto messages = feedAll(&parser,
                                  "command a:b\nscenario " + QByteArray::number(doc.size()) + "\n" +
                                      doc + "command scene:Start simulation::0\n",
                                  &fine, &problem);
    ASSERT_TRUE(fine) << qPrintable(problem.reason);
    // An assertion that ends the test, because the lines below index into the list.
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[0].kind, LiveMessage::Command);
    EXPECT_EQ(messages[0].command, "a:b");
    EXPECT_EQ(messages[1].kind, LiveMessage::Scenario);
    EXPECT_EQ(messages[1].document, doc);
    EXPECT_EQ(messages[2].command, "scene:Start simulation::0");
    EXPECT_FALSE(parser.midMessage());
    EXPECT_EQ(parser.line(), 6);
}

// Every split of a stream into pieces gives the same messages.
TEST(MessageParser, MessagesSplitAnywhereComeOutWhole) {
    // The first document contains a line feed and ends without one, so "cd" runs straight into
    // "command x". Only the byte count separates them: 11 header bytes and 5 document bytes end
    // the message at 16.
    const QByteArray stream = "scenario 5\nab\ncdcommand x\nscenario 0\ncommand \n";
    // Both ends are included, so the first or the second piece can be empty, and an empty piece
    // must be accepted as well.
    for (int cut = 0; cut <= stream.size(); ++cut) {
        MessageParser parser(100);
        bool fine = false;
        LiveProblem problem;
        QVector<LiveMessage> messages = feedAll(&parser, stream.left(cut), &fine, &problem);
        EXPECT_TRUE(fine);
        // The messages end at bytes 16, 26, 37 and 46.
        const bool between = cut == 0 || cut == 16 || cut == 26 || cut == 37 || cut == 46;
        // A parser is in the middle of a message from its first header byte until the header's
        // line feed or, for a scenario, the last document byte.
        EXPECT_EQ(parser.midMessage(), !between) << cut;
        messages += feedAll(&parser, stream.mid(cut), &fine, &problem);
        EXPECT_TRUE(fine);
        ASSERT_EQ(messages.size(), 4) << cut;
        EXPECT_EQ(messages[0].document, "ab\ncd");
        EXPECT_EQ(messages[1].command, "x");
        EXPECT_EQ(messages[2].kind, LiveMessage::Scenario);
        // A document of zero bytes is complete at its header's line feed and still comes out as a
        // message.
        EXPECT_TRUE(messages[2].document.isEmpty());
        EXPECT_EQ(messages[3].kind, LiveMessage::Command);
        EXPECT_TRUE(messages[3].command.isEmpty());
        EXPECT_FALSE(parser.midMessage());
    }
}

struct BadStream {
    const char* name;
    QByteArray bytes;
    int messagesBefore;
    int line;
    int column;
    const char* reason;
};

// clang-format off
const BadStream badStreams[] = {
    {"UnknownHeader", "hello\n", 0, 1, 1, "unknown header \"hello\""},
    {"HeaderWithoutItsSpace", "command\n", 0, 1, 1, "unknown header \"command\""},
    {"NegativeCount", "command a\nscenario -1\n", 1, 2, 10, "byte count \"-1\" is not a whole number of bytes"},
    {"EmptyCount", "scenario \n", 0, 1, 10, "byte count \"\" is not"},
    {"CountWithSpace", "scenario 1 \n", 0, 1, 10, "byte count \"1 \" is not"},
    {"HugeCount", "scenario 1234567890123456789012\n", 0, 1, 10, "byte count \"1234567890123456789012\""},
    {"OverTheLimit", "scenario 101\n", 0, 1, 10, "document of 101 bytes is over the limit of 100 bytes (--max-document)"},
    {"AfterADocument", "scenario 3\na\nbjunk\n", 1, 3, 1, "unknown header \"junk\""},
    {"EndlessHeader", "command " + QByteArray(MessageParser::maxHeader, 'x'), 0, 1, 1, "header line longer than 65536 bytes"},
    {"ControlBytesInAHeader", "\x1b[2J\rstagehost: forged\xff\n", 0, 1, 1, "unknown header \"\\x1b[2J\\rstagehost: forged\\xff\""},
};
// clang-format on

class BadStreamCheck : public ::testing::TestWithParam<BadStream> {};

// The messages before the bad header come out; nothing after it is read.
TEST_P(BadStreamCheck, StopsAtTheBadHeaderWithWhereAndWhy) {
    const BadStream& bad = GetParam();
    MessageParser parser(100);
    // Starts as true, so that the false expected below must come from the parser.
    bool fine = true;
    LiveProblem problem;
    // The added command is valid by itself and would show up as an extra message if reading went
    // on. In EndlessHeader, which has no line feed, it merely lengthens the header.
    const auto messages = feedAll(&parser, bad.bytes + "command after\n", &fine, &problem);
    EXPECT_FALSE(fine);
    EXPECT_EQ(messages.size(), bad.messagesBefore);
    EXPECT_EQ(problem.line, bad.line);
    EXPECT_EQ(problem.column, bad.column);
    EXPECT_TRUE(problem.reason.contains(bad.reason)) << qPrintable(problem.reason);
    QVector<LiveMessage> later;
    // The failure is lasting: even a well-formed command in a later call is rejected and adds no
    // message.
    EXPECT_FALSE(parser.feed("command more\n", &later, &problem));
    EXPECT_TRUE(later.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(MessageParser, BadStreamCheck, ::testing::ValuesIn(badStreams),
                         CaseName());

// A command string with control characters, or not UTF-8, is refused alone: the stream goes on.
TEST(MessageParser, CommandsWithControlCharactersAreRefusedAlone) {
    MessageParser parser(100);
    bool fine = false;
    LiveProblem problem;
    // The literal is broken after \x9b because a hex escape takes in every hex digit that follows,
    // and the "1" would become part of it.
    const auto messages = feedAll(&parser,
                                  "command a\x1b[2J\ncommand b\xc2\x9b"
                                  "1m\ncommand \xe9t\xe9\n"
                                  "command caf\xc3\xa9\tx\n",
                                  &fine, &problem);
    // A refusal travels in its own message and not in the problem, so feeding still succeeds with
    // three of the four commands refused.
    ASSERT_TRUE(fine) << qPrintable(problem.reason);
    ASSERT_EQ(messages.size(), 4);
    EXPECT_EQ(messages[0].refusal,
              "command string \"a\\x1b[2J\" is not UTF-8 text without control characters");
    EXPECT_EQ(messages[0].line, 1);
    // The column points at the command string, after the eight characters of "command ".
    EXPECT_EQ(messages[0].column, 9);
    // These two bytes are valid UTF-8, for U+009B. The command is refused because that is a
    // control character.
    EXPECT_TRUE(messages[1].refusal.startsWith("command string \"b\\xc2\\x9b1m\" is"));
    EXPECT_EQ(messages[2].line, 3);
    EXPECT_TRUE(messages[2].refusal.startsWith("command string \"\\xe9t\\xe9\" is"));
    EXPECT_TRUE(messages[3].refusal.isEmpty());
    // A tab does not count as a control character here, and letters outside ASCII pass.
    EXPECT_EQ(messages[3].command, QString::fromUtf8("caf\xc3\xa9\tx"));
}

// The bytes are a QByteArray so that a row can hold a NUL, which needs an explicit length.
struct EscapeCase {
    const char* name;
    QByteArray bytes;
    const char* escaped;
};

// clang-format off
const EscapeCase escapeCases[] = {
    {"PrintableAsciiAsItIs", "scenario 12 \\x1b ~", "scenario 12 \\x1b ~"},
    {"TerminalSequences",    "\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
    {"LineEnds",             "a\rb\nc\td", "a\\rb\\nc\\td"},
    {"NulDelAndHighBytes",   QByteArray("\0\x7f\x80\xff", 4), "\\x00\\x7f\\x80\\xff"},
    {"Utf8ByItsBytes",       "caf\xc3\xa9 \xc2\x9b", "caf\\xc3\\xa9 \\xc2\\x9b"},
};
// clang-format on

class Escape : public ::testing::TestWithParam<EscapeCase> {};

// Every byte outside printable ASCII is escaped, once: escaping again changes nothing.
TEST_P(Escape, LeavesOnlyPrintableAscii) {
    const EscapeCase& c = GetParam();
    const QString escaped = escapedBytes(c.bytes);
    EXPECT_EQ(escaped.toStdString(), std::string(c.escaped));
    // This holds because a backslash is left as it is. The price is that a real escape byte and
    // the typed text \x1b look the same afterwards.
    EXPECT_EQ(escapedText(escaped), escaped);
    // Decoding replaces invalid bytes such as \xff, so the expected value is built from the
    // decoded text and not from the original bytes.
    EXPECT_EQ(escapedText(QString::fromUtf8(c.bytes)),
              escapedBytes(QString::fromUtf8(c.bytes).toUtf8()));
}

INSTANTIATE_TEST_SUITE_P(Base, Escape, ::testing::ValuesIn(escapeCases), CaseName());

// For messages of many lines: control characters escaped, line feeds and letters kept.
TEST(EscapeControls, KeepsLinesAndLettersEscapesControls) {
    const QString text = QString::fromUtf8("Premature end\nLine 1 \xc3\xa9\r\x1b[1m\xc2\x9b\t.");
    EXPECT_EQ(escapedControls(text),
              QString::fromUtf8("Premature end\nLine 1 \xc3\xa9\\r\\x1b[1m\\xc2\\x9b\t."));
    EXPECT_EQ(controlAt(text), 22);
    EXPECT_EQ(controlAt(QStringLiteral("a\tb")), -1);
}

TEST(MessageParser, TheLimitItselfIsAllowed) {
    MessageParser parser(4);
    bool fine = false;
    LiveProblem problem;
    // The document is complete at its fourth byte, without a line feed after it.
    const auto messages = feedAll(&parser, "scenario 4\nabcd", &fine, &problem);
    EXPECT_TRUE(fine) << qPrintable(problem.reason);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].document, "abcd");
}

// Attributes a0="0" a1="1" ..., each after a blank.
QByteArray attributes(int count) {
    QByteArray text;
    // Numbered names keep the attributes distinct, as XML requires within one element, so only
    // their count can cause a rejection.
    for (int k = 0; k < count; ++k)
        text += " a" + QByteArray::number(k) + "=\"" + QByteArray::number(k) + "\"";
    return text;
}

// A null reason marks a document to be accepted, and the position is then not compared. A wrong
// root is reported at the end of its tag, column 8 for "<scene/>", but too many attributes at the
// element's start, column 11 after "<scenario>".
struct DocumentCase {
    const char* name;
    QByteArray document;
    int line; // 0: accepted
    int column;
    const char* reason;
};

// clang-format off
const DocumentCase documentCases[] = {
    {"Empty", "", 1, 0, "not well formed"},
    {"EmptyScenario", "<scenario/>", 0, 0, nullptr},
    {"WithDeclaration", "<?xml version=\"1.0\"?>\n<scenario>\n<object object_id=\"a\"/>\n</scenario>\n", 0, 0, nullptr},
    {"WrongRoot", "<?xml version=\"1.0\"?>\n<scene/>\n", 2, 8, "the root element is \"scene\", not \"scenario\""},
    {"MismatchedTags", "<scenario>\n<object>\n</scenario>\n", 3, 11, "not well formed: Opening and ending tag mismatch."},
    {"Unfinished", "<scenario>\n<object>", 2, 8, "not well formed"},
    {"TwoRoots", "<scenario/><scenario/>", 1, 22, "not well formed"},
    {"TextAfterTheRoot", "<scenario/>junk", 1, 12, "not well formed"},
    {"AttributesAtTheLimit", "<scenario><object" + attributes(1000) + "/></scenario>", 0, 0, nullptr},
    {"AttributesOverTheLimit", "<scenario>\n<object" + attributes(1001) + "/></scenario>", 2, 1, "an element with more than 1000 attributes (--max-attributes)"},
    {"AHundredThousandAttributes", "<scenario><object" + attributes(100000) + "/></scenario>", 1, 11, "more than 1000 attributes"},
};
// clang-format on

class DocumentCheck : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(DocumentCheck, AcceptsOnlyWellFormedScenarios) {
    const DocumentCase& c = GetParam();
    LiveProblem problem;
    // No attribute limit is passed, so the rows with 1000 and 1001 attributes depend on the
    // default being 1000.
    const bool accepted = checkLiveDocument(c.document, &problem);
    if (!c.reason) {
        EXPECT_TRUE(accepted) << qPrintable(problem.reason);
        return;
    }
    EXPECT_FALSE(accepted);
    EXPECT_EQ(problem.line, c.line);
    EXPECT_EQ(problem.column, c.column);
    EXPECT_TRUE(problem.reason.contains(c.reason)) << qPrintable(problem.reason);
}

INSTANTIATE_TEST_SUITE_P(LiveDocument, DocumentCheck, ::testing::ValuesIn(documentCases),
                         CaseName());

} // namespace
