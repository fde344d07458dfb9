// Tests of the host taking scenario documents and command strings from clients over TCP and a
// local socket, and following a scenario file, running the host.
#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "casename.h"
#include "hostiledocuments.h"
#include "hostrun.h"
#include "interaction_stage.h"

namespace {

using interaction::ObjectSpec;

QByteArray scenarioOf(const std::vector<ObjectSpec>& objects) {
    return interaction::scenario(objects);
}

QByteArray message(const QByteArray& document) {
    return "scenario " + QByteArray::number(document.size()) + "\n" + document;
}

// A host taking clients on a free loopback port (or a local socket), its output gathered.
class LiveHost {
  public:
    LiveHost(const HostStage& stage, const QString& scenario, const QStringList& more,
             const QString& localName = QString()) {
        QStringList listen = localName.isEmpty() ? QStringList{"--listen", "127.0.0.1:0"}
                                                 : QStringList{"--listen-local", localName};
        process.start(STAGEVIEW_HOST, stage.arguments(scenario, listen + more));
        const QRegularExpression said(localName.isEmpty() ? "listening on 127\\.0\\.0\\.1:(\\d+)"
                                                          : "listening on local socket");
        while (process.waitForReadyRead(30000)) {
            out += QString::fromLocal8Bit(process.readAllStandardOutput());
            const QRegularExpressionMatch match = said.match(out);
            if (match.hasMatch()) {
                port = quint16(match.captured(1).toUInt());
                ready = true;
                return;
            }
        }
    }
    ~LiveHost() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    HostRun finish() {
        const bool finished = process.waitForFinished(60000);
        out += QString::fromLocal8Bit(process.readAllStandardOutput());
        return {finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                out, QString::fromLocal8Bit(process.readAllStandardError())};
    }

    bool ready = false;
    quint16 port = 0;

  private:
    QProcess process;
    QString out;
};

// A connected client, TCP or local.
class Client {
  public:
    explicit Client(const LiveHost& host) {
        auto* tcp = new QTcpSocket;
        tcp->connectToHost("127.0.0.1", host.port);
        connected = tcp->waitForConnected(10000);
        socket.reset(tcp);
    }
    explicit Client(const QString& localName) {
        auto* local = new QLocalSocket;
        local->connectToServer(localName);
        connected = local->waitForConnected(10000);
        socket.reset(local);
    }
    void send(const QByteArray& bytes) {
        socket->write(bytes);
        while (socket->bytesToWrite() > 0 && socket->waitForBytesWritten(10000)) {
        }
    }
    // Waits until the host has closed the connection.
    bool closedByHost() {
        if (auto* tcp = qobject_cast<QTcpSocket*>(socket.get()))
            return tcp->state() == QAbstractSocket::UnconnectedState ||
                   tcp->waitForDisconnected(10000);
        auto* local = qobject_cast<QLocalSocket*>(socket.get());
        return local->state() == QLocalSocket::UnconnectedState ||
               local->waitForDisconnected(10000);
    }
    // The lines the host sends, until count have come.
    QStringList lines(int count) {
        QStringList result;
        QByteArray pending;
        while (result.size() < count && socket->waitForReadyRead(20000)) {
            pending += socket->readAll();
            int end;
            while ((end = pending.indexOf('\n')) >= 0) {
                result << QString::fromUtf8(pending.left(end));
                pending.remove(0, end + 1);
            }
        }
        return result;
    }
    void leave() {
        if (auto* tcp = qobject_cast<QTcpSocket*>(socket.get())) {
            tcp->disconnectFromHost();
            if (tcp->state() != QAbstractSocket::UnconnectedState)
                tcp->waitForDisconnected(10000);
        } else if (auto* local = qobject_cast<QLocalSocket*>(socket.get())) {
            local->disconnectFromServer();
            if (local->state() != QLocalSocket::UnconnectedState)
                local->waitForDisconnected(10000);
        }
    }

    bool connected = false;

  private:
    std::unique_ptr<QIODevice> socket;
};

void pause(int milliseconds) {
    QThread::msleep(milliseconds);
}

// A local socket name no other test run uses.
QString localName(const char* what) {
    return QStringLiteral("stagehost-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(what);
}

void writeInPlace(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

struct LiveStage : HostStage {
    LiveStage() : HostStage(interaction::definition()) {}
    const QString empty = write("empty.xml", scenarioOf({}));
    // The picture of a scenario read from a file, for comparison.
    QImage reference(const QByteArray& document, const QString& name) const {
        const QString file = write(name + ".xml", document);
        const HostRun run = runHost(arguments(file, {"--output", path(name + ".png")}));
        EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
        return image(name + ".png");
    }
};

// One vehicle in the middle, then moved to the left, then gone with a marker on the right.
const std::vector<QByteArray> states = {
    scenarioOf({{"v1", "vehicle", 0, 0, -10, 1}}),
    scenarioOf({{"v1", "vehicle", -2.5, 0, -10, 1}}),
    scenarioOf({{"m1", "marker", 2.5, 0, -10, 1}}),
};

TEST(HostLive, SuccessiveDocumentsAddMoveAndRemoveObjects) {
    LiveStage stage;
    QVector<QImage> pictures;
    for (size_t last = 0; last < states.size(); ++last) {
        LiveHost host(stage, stage.empty, {"--output", stage.path("live.png")});
        ASSERT_TRUE(host.ready);
        Client client(host);
        ASSERT_TRUE(client.connected);
        for (size_t i = 0; i <= last; ++i) {
            client.send(message(states[i]));
            pause(300);
        }
        client.leave();
        const HostRun run = host.finish();
        ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
        const QRegularExpression counts("documents read (\\d+), refused 0, skipped (\\d+)");
        const QRegularExpressionMatch match = counts.match(run.out);
        ASSERT_TRUE(match.hasMatch()) << qPrintable(run.out);
        EXPECT_EQ(match.captured(1).toInt() + match.captured(2).toInt(), int(last + 1));
        const QImage live = stage.image("live.png");
        const QImage reference = stage.reference(states[last], QStringLiteral("state%1").arg(last));
        EXPECT_EQ(live, reference) << "after document " << last + 1;
        pictures << live;
    }
    // The vehicle covers the middle, then the left; at the end, the right only.
    const QImage& middle = pictures[0];
    EXPECT_FALSE(isBackground(middle.pixel(80, 60)));
    EXPECT_TRUE(isBackground(pictures[1].pixel(80, 60)));
    EXPECT_NE(pictures[1], pictures[0]);
    EXPECT_NE(pictures[2], pictures[1]);
    EXPECT_TRUE(isBackground(pictures[2].pixel(80, 60)));
    EXPECT_GT(coveredPixels(pictures[2]), 0);
}

// Commands reach the scene in the order sent, around a document, over a local socket; the
// scene names each refused string on standard error.
TEST(HostLive, CommandsAreIssuedInOrderOverALocalSocket) {
    LiveStage stage;
    const QString name = localName("commands");
    LiveHost host(stage, stage.empty, {}, name);
    ASSERT_TRUE(host.ready);
    Client client(name);
    ASSERT_TRUE(client.connected);
    client.send("command first\n" + message(states[0]) + "command second\ncommand third\n");
    pause(200);
    client.send("command fourth\n");
    client.leave();
    const HostRun run = host.finish();
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    int at = -1;
    for (const char* word : {"first", "second", "third", "fourth"}) {
        const int next =
            run.err.indexOf(QStringLiteral("command string has too few fields: %1").arg(word));
        EXPECT_GT(next, at) << word << "\n" << qPrintable(run.err);
        at = next;
    }
    EXPECT_TRUE(run.out.contains("documents read 1, refused 0, skipped 0")) << qPrintable(run.out);
}

// A script selects the vehicle by its pixel, then clears the selection: the client hears both.
TEST(HostLive, ClientsHearTheSelection) {
    LiveStage stage;
    const QString scenario = stage.write("one.xml", states[0]);
    const QString script = stage.write("select.script", "frame\nwand-pixel 80 60\nclick button3\n"
                                                        "frame\nframe\nwand-pixel 3 3\n"
                                                        "click button3\nframe\nframe\n");
    LiveHost host(stage, scenario, {"--script", script});
    ASSERT_TRUE(host.ready);
    Client client(host);
    ASSERT_TRUE(client.connected);
    EXPECT_EQ(client.lines(2), QStringList({"selected v1", "selected "}));
    client.leave();
    EXPECT_EQ(host.finish().exitCode, 0);
}

struct BadMessage {
    const char* name;
    QByteArray bytes;
    const char* where; // ":line:column:" of the refusal: in the stream, or in the document
    const char* reason;
    bool closes; // the host closes the connection
};

// clang-format off
const BadMessage badMessages[] = {
    {"bad_header",        "hello there\n",                               ":1:1:",  "unknown header \"hello there\"", true},
    {"negative_count",    "command fine\nscenario -5\n",                 ":2:10:", "byte count \"-5\" is not a whole number", true},
    {"huge_count",        "scenario 99999999999999999999\n",            ":1:10:", "byte count \"99999999999999999999\"", true},
    {"over_max_document", "scenario 300\n" + QByteArray(300, ' '),      ":1:10:", "document of 300 bytes is over the limit of 200 bytes", true},
    {"not_well_formed",   message("<scenario>\n<object>\n</scenario>\n"),":3:11:", "not well formed: Opening and ending tag mismatch", false},
    {"wrong_root",        message("<?xml version=\"1.0\"?>\n<scene/>\n"),":2:8:",  "the root element is \"scene\", not \"scenario\"", false},
    {"half_sent",         "scenario 50\n<scen",                         ":2:1:",  "a message left half-sent for more than 0.5 s", true},
    {"control_header",    "\x1b[2J\rstagehost: forged\n",              ":1:1:",  "unknown header \"\\x1b[2J\\rstagehost: forged\"", true},
    {"control_command",   "command a:\x1b]0;x\x07\r\n",                 ":1:9:",  "command string \"a:\\x1b]0;x\\x07\\r\" is not UTF-8 text without control characters", false},
};
// clang-format on

class HostLiveRefuses : public ::testing::TestWithParam<BadMessage> {};

// The scene keeps what it had; a connection the host keeps goes on working.
TEST_P(HostLiveRefuses, TheMessageWithWhereAndWhy) {
    const BadMessage& bad = GetParam();
    LiveStage stage;
    const QString scenario = stage.write("one.xml", states[0]);
    LiveHost host(
        stage, scenario,
        {"--max-document", "200", "--message-deadline", "0.5", "--output", stage.path("live.png")});
    ASSERT_TRUE(host.ready);
    Client client(host);
    ASSERT_TRUE(client.connected);
    client.send(bad.bytes);
    if (bad.closes) {
        EXPECT_TRUE(client.closedByHost());
    } else {
        pause(100);
        client.send("command still here\n");
    }
    client.leave();
    const HostRun run = host.finish();
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    const QString refusal = QStringLiteral("stagehost: refused from client 1 (127.0.0.1:");
    const int line = run.err.indexOf(refusal);
    ASSERT_GE(line, 0) << qPrintable(run.err);
    const QString said = run.err.mid(line, run.err.indexOf('\n', line) - line);
    EXPECT_TRUE(said.contains(QString(")") + bad.where + " " + bad.reason)) << qPrintable(said);
    // What the client sent reaches the terminal escaped.
    EXPECT_FALSE(run.err.contains(QChar(0x1b)) || run.err.contains('\r') || run.err.contains('\a'));
    EXPECT_TRUE(run.out.contains("documents read 0, refused 1, skipped 0")) << qPrintable(run.out);
    EXPECT_EQ(run.err.contains("too few fields: still here"), !bad.closes) << qPrintable(run.err);
    EXPECT_EQ(stage.image("live.png"), stage.reference(states[0], "before"));
}

INSTANTIATE_TEST_SUITE_P(Bad, HostLiveRefuses, ::testing::ValuesIn(badMessages), CaseName());

class HostLiveHostile : public ::testing::TestWithParam<HostileDocument> {};

// Each way round the attribute count, and the entity that expands a thousandfold, is refused
// by the pre-check with its place in the document; the host goes on and reads the next one.
TEST_P(HostLiveHostile, IsRefusedAndTheHostGoesOn) {
    const HostileDocument& hostile = GetParam();
    LiveStage stage;
    LiveHost host(stage, stage.empty, {"--output", stage.path("live.png")});
    ASSERT_TRUE(host.ready);
    Client client(host);
    ASSERT_TRUE(client.connected);
    client.send(message(hostile.document));
    pause(200);
    client.send(message(states[1]));
    pause(200);
    client.leave();
    const HostRun run = host.finish();
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err.left(2000));
    const QRegularExpression refusal(
        QStringLiteral("stagehost: refused from client 1 \\(127\\.0\\.0\\.1:\\d+\\):%1:%2: ")
            .arg(hostile.line)
            .arg(hostile.column) +
        QRegularExpression::escape(hostile.reason));
    EXPECT_TRUE(refusal.match(run.err).hasMatch()) << qPrintable(run.err.left(2000));
    EXPECT_TRUE(run.out.contains("documents read 1, refused 1, skipped 0")) << qPrintable(run.out);
    EXPECT_EQ(stage.image("live.png"), stage.reference(states[1], "after"));
}

std::vector<HostileDocument> hostileDocuments() {
    std::vector<HostileDocument> documents = attributeTricks();
    documents.push_back(entityExpansion());
    return documents;
}

INSTANTIATE_TEST_SUITE_P(Table, HostLiveHostile, ::testing::ValuesIn(hostileDocuments()),
                         CaseName());

// A valid UTF-16 document with CJK text holding the bytes of "<" and "=" is read.
TEST(HostLive, ReadsAUtf16DocumentWithCjkText) {
    LiveStage stage;
    LiveHost host(stage, stage.empty, {});
    ASSERT_TRUE(host.ready);
    Client client(host);
    ASSERT_TRUE(client.connected);
    client.send(message(utf16CjkScenario()));
    pause(200);
    client.leave();
    const HostRun run = host.finish();
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_TRUE(run.out.contains("documents read 1, refused 0, skipped 0"))
        << qPrintable(run.out + run.err);
}

// The entity document written over the followed file is refused with its line; the host
// reads the file's next content.
TEST(HostLive, FollowRefusesTheEntityDocumentAndGoesOn) {
    LiveStage stage;
    const QString scenario = stage.write("followed.xml", scenarioOf({}));
    LiveHost host(stage, scenario, {"--follow", "--output", stage.path("live.png")});
    ASSERT_TRUE(host.ready);
    Client client(host); // keeps the headless host running
    ASSERT_TRUE(client.connected);
    pause(1000);
    const HostileDocument entity = entityExpansion();
    writeInPlace(scenario, entity.document);
    pause(2000);
    writeInPlace(scenario, states[1]);
    pause(2000);
    client.leave();
    const HostRun run = host.finish();
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_TRUE(run.err.contains(QStringLiteral("stagehost: refused from %1:%2:%3: %4")
                                     .arg(scenario)
                                     .arg(entity.line)
                                     .arg(entity.column)
                                     .arg(entity.reason)))
        << qPrintable(run.err);
    EXPECT_TRUE(run.out.contains("documents read 1, refused 1, skipped 0")) << qPrintable(run.out);
    EXPECT_EQ(stage.image("live.png"), stage.reference(states[1], "followed"));
}

// A socket file at path that nobody listens on, as a host that was killed leaves it.
bool makeStaleSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (fd < 0 || name.size() >= int(sizeof address.sun_path))
        return false;
    std::copy(name.begin(), name.end(), address.sun_path);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound && QFileInfo::exists(path);
}

// An IPv6 address is printed in brackets, as the options take it: where the host listens and
// which client it refuses.
TEST(HostLive, IPv6AddressesArePrintedInBrackets) {
    LiveStage stage;
    QProcess process;
    process.start(STAGEVIEW_HOST, stage.arguments(stage.empty, {"--listen", "[::1]:0"}));
    const QRegularExpression said("listening on \\[::1\\]:(\\d+)\n");
    QString out;
    QRegularExpressionMatch match;
    while (!match.hasMatch() && process.waitForReadyRead(30000)) {
        out += QString::fromLocal8Bit(process.readAllStandardOutput());
        match = said.match(out);
    }
    ASSERT_TRUE(match.hasMatch()) << qPrintable(out);
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHostIPv6, quint16(match.captured(1).toUInt()));
    ASSERT_TRUE(client.waitForConnected(10000));
    client.write("junk\n");
    client.waitForBytesWritten(10000);
    EXPECT_TRUE(client.state() == QAbstractSocket::UnconnectedState ||
                client.waitForDisconnected(10000));
    const HostRun run = finishProcess(process, 60000);
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_TRUE(QRegularExpression("refused from client 1 \\(\\[::1\\]:\\d+\\):1:1: unknown header")
                    .match(run.err)
                    .hasMatch())
        << qPrintable(run.err);
}

// A regular file at the local socket's path is refused and left as it was.
TEST(HostLiveLocal, ARegularFileAtTheNameIsRefusedAndKept) {
    LiveStage stage;
    QTemporaryDir dir;
    const QString path = dir.filePath("taken");
    writeInPlace(path, "a user's file\n");
    const HostRun run = runHost(stage.arguments(stage.empty, {"--listen-local", path}));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("cannot listen on local socket %1: %1 exists and "
                                                "is not a socket; it is left as it is")
                                     .arg(path)))
        << qPrintable(run.err);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "a user's file\n");
}

// A second host on a name in use ends with status 1; the first one goes on, reachable, and is
// not disturbed by the second's look (a client of its own would end a headless host).
TEST(HostLiveLocal, ANameInUseIsRefusedTheFirstHostGoesOn) {
    LiveStage stage;
    QTemporaryDir dir;
    const QString path = dir.filePath("live");
    LiveHost first(stage, stage.empty, {"--output", stage.path("live.png")}, path);
    ASSERT_TRUE(first.ready);
    const HostRun second = runHost(stage.arguments(stage.empty, {"--listen-local", path}));
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_TRUE(second.err.contains(
        QStringLiteral("cannot listen on local socket %1: %1 is already in use").arg(path)))
        << qPrintable(second.err);
    Client client(path);
    ASSERT_TRUE(client.connected);
    client.send(message(states[0]));
    pause(200);
    client.leave();
    const HostRun run = first.finish();
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_TRUE(run.out.contains("documents read 1, refused 0, skipped 0")) << qPrintable(run.out);
}

// A socket that nobody answers on, left by a host that was killed, is taken over.
TEST(HostLiveLocal, AStaleSocketIsRemovedAndTheNameTaken) {
    LiveStage stage;
    QTemporaryDir dir;
    const QString path = dir.filePath("stale");
    ASSERT_TRUE(makeStaleSocket(path));
    LiveHost host(stage, stage.empty, {}, path);
    ASSERT_TRUE(host.ready);
    Client client(path);
    ASSERT_TRUE(client.connected);
    client.send("command over the old name\n");
    pause(200);
    client.leave();
    const HostRun run = host.finish();
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_TRUE(run.err.contains("too few fields: over the old name")) << qPrintable(run.err);
}

// A document of exactly size bytes: states[1], padded with blanks.
QByteArray documentOfSize(int size) {
    return states[1] + QByteArray(size - states[1].size(), ' ');
}

// Two clients each in the middle of a document within --max-document, together over
// --max-pending: the second one is refused and closed, the first one's document is read.
TEST(HostLiveBudget, UnfinishedDocumentsOfAllClientsHaveOneBudget) {
    LiveStage stage;
    LiveHost host(stage, stage.empty,
                  {"--max-document", "1000000", "--max-pending", "1500000", "--output",
                   stage.path("live.png")});
    ASSERT_TRUE(host.ready);
    Client first(host);
    Client second(host);
    ASSERT_TRUE(first.connected && second.connected);
    const QByteArray document = message(documentOfSize(900000));
    first.send(document.left(800000));
    pause(300);
    second.send(document.left(800000));
    EXPECT_TRUE(second.closedByHost());
    first.send(document.mid(800000));
    pause(300);
    first.leave();
    const HostRun run = host.finish();
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    const QRegularExpression refusal(
        "stagehost: refused from client 2 \\(127\\.0\\.0\\.1:\\d+\\):2:1: the unfinished "
        "documents of all clients would hold more than 1500000 bytes \\(--max-pending\\)\n");
    EXPECT_TRUE(refusal.match(run.err).hasMatch()) << qPrintable(run.err);
    EXPECT_TRUE(run.out.contains("documents read 1, refused 1, skipped 0")) << qPrintable(run.out);
    EXPECT_EQ(stage.image("live.png"), stage.reference(states[1], "read"));
}

// A client that never reads is closed once its unread "selected" lines pass
// --max-client-output; a client that reads hears them all. Short lines over many frames keep
// the host's output slow beside what a reader takes, so that a reader held back by a loaded
// machine (seconds, in the sanitizer build) stays within the budget.
TEST(HostLiveBudget, AClientThatNeverReadsIsClosed) {
    LiveStage stage;
    const QByteArray id(2000, 'v');
    const QString scenario =
        stage.write("long.xml", scenarioOf({{id.constData(), "vehicle", 0, 0, -10, 1}}));
    const int rounds = 400;
    const QString script =
        stage.write("select.script",
                    QByteArray("frame\n") +
                        QByteArray("wand-pixel 80 60\nclick button3\nframe\nwand-pixel 3 3\nclick "
                                   "button3\nframe\n")
                            .repeated(rounds));
    const QString name = QTemporaryDir().path() + "-budget";
    LiveHost host(stage, scenario, {"--script", script, "--max-client-output", "300000"}, name);
    ASSERT_TRUE(host.ready);
    Client silent(name);
    Client reader(name);
    ASSERT_TRUE(silent.connected && reader.connected);
    const QStringList lines = reader.lines(2 * rounds);
    reader.leave();
    const HostRun run = host.finish();
    ASSERT_EQ(lines.size(), 2 * rounds) << qPrintable(run.err.left(2000));
    EXPECT_EQ(lines.first(), "selected " + QString(id));
    EXPECT_EQ(lines.last(), "selected ");
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_TRUE(
        run.err.contains(QStringLiteral("stagehost: closed client 1 (local %1): it left more "
                                        "than 300000 bytes of \"selected\" lines unread "
                                        "(--max-client-output)")
                             .arg(name)))
        << qPrintable(run.err.left(2000));
    EXPECT_FALSE(run.err.contains("closed client 2")) << qPrintable(run.err.left(2000));
    EXPECT_TRUE(silent.closedByHost());
}

struct LeavingClient {
    const char* name;
    QByteArray bytes;    // what the first client sends before it leaves
    const char* refusal; // the refusal of client 1, after its address
    int goodState;       // the document the second client sends
    bool waits;          // the first client waits before it leaves
};

// clang-format off
const LeavingClient leavingClients[] = {
    {"MidMessage", message(states[1]).left(40), ":2:1: the client disconnected in the middle of a message", 0, true},
    {"RightAfterABadHeader", "junk\n", ":1:1: unknown header \"junk\"", 1, false},
};
// clang-format on

class HostLiveOtherClients : public ::testing::TestWithParam<LeavingClient> {};

// A client that leaves in the middle of a document, or right after a bad header, is refused
// alone: another client's document is read.
TEST_P(HostLiveOtherClients, GoOnWhenOneIsRefused) {
    const LeavingClient& c = GetParam();
    LiveStage stage;
    LiveHost host(stage, stage.empty, {"--output", stage.path("live.png")});
    ASSERT_TRUE(host.ready);
    Client first(host);
    Client second(host);
    ASSERT_TRUE(first.connected && second.connected);
    first.send(c.bytes);
    if (c.waits)
        pause(200);
    first.leave();
    pause(200);
    second.send(message(states[c.goodState]));
    pause(200);
    second.leave();
    const HostRun run = host.finish();
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    const QString refusal = QStringLiteral("refused from client 1 (127.0.0.1:");
    const int at = run.err.indexOf(refusal);
    ASSERT_GE(at, 0) << qPrintable(run.err);
    const QString said = run.err.mid(at, run.err.indexOf('\n', at) - at);
    EXPECT_TRUE(said.contains(QString(")") + c.refusal)) << qPrintable(said);
    EXPECT_TRUE(run.out.contains("documents read 1, refused 1, skipped 0")) << qPrintable(run.out);
    EXPECT_EQ(stage.image("live.png"), stage.reference(states[c.goodState], c.name));
}

INSTANTIATE_TEST_SUITE_P(Leaving, HostLiveOtherClients, ::testing::ValuesIn(leavingClients),
                         CaseName());

// Fifty documents at once: the newest is read, the others are counted as skipped.
TEST(HostLive, AFloodOfDocumentsReadsTheNewest) {
    LiveStage stage;
    LiveHost host(stage, stage.empty, {"--output", stage.path("live.png")});
    ASSERT_TRUE(host.ready);
    Client client(host);
    ASSERT_TRUE(client.connected);
    const int count = 50;
    QByteArray flood;
    QByteArray last;
    for (int i = 0; i < count; ++i) {
        last = scenarioOf({{"v1", "vehicle", -2.5f + 0.1f * i, 0, -10, 1}});
        flood += message(last);
    }
    client.send(flood);
    client.leave();
    const HostRun run = host.finish();
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_TRUE(run.out.contains("documents read 1, refused 0, skipped 49")) << qPrintable(run.out);
    EXPECT_EQ(stage.image("live.png"), stage.reference(last, "newest"));
}

// The followed file written in place, replaced by a rename, then written in place again; each
// change is given time enough to be read on its own, on a loaded machine too.
TEST(HostLive, FollowReadsInPlaceWritesAndRenamesOverTheFile) {
    LiveStage stage;
    const QString scenario = stage.write("followed.xml", scenarioOf({}));
    LiveHost host(stage, scenario, {"--follow", "--output", stage.path("live.png")});
    ASSERT_TRUE(host.ready);
    Client client(host); // keeps the headless host running
    ASSERT_TRUE(client.connected);
    pause(1000);
    writeInPlace(scenario, states[0]);
    pause(2000);
    const QString fresh = stage.write("followed.xml.new", states[1]);
    ASSERT_EQ(std::rename(qPrintable(fresh), qPrintable(scenario)), 0);
    pause(2000);
    writeInPlace(scenario, states[2]);
    pause(2000);
    client.leave();
    const HostRun run = host.finish();
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_TRUE(run.out.contains("documents read 3, refused 0, skipped 0")) << qPrintable(run.out);
    EXPECT_EQ(stage.image("live.png"), stage.reference(states[2], "followed"));
}

// The example simulation (examples/live/simulate.py), run against a host.
struct Simulation : HostStage {
    Simulation() : HostStage(definition) {}
    // The harbour's kinds that the simulation moves, each with a command.
    static constexpr const char* definition = R"(<?xml version="1.0"?>
<scene>
  <scenario_object_type><name>patrol_boat</name><command><name>forward</name><type>0</type></command></scenario_object_type>
  <scenario_object_type><name>truck</name><command><name>forward</name><type>0</type></command></scenario_object_type>
  <scenario_object_type><name>buoy</name><command><name>forward</name><type>0</type></command></scenario_object_type>
</scene>
)";
    // A boat going round the middle, a truck to and fro below it, a buoy bobbing above it.
    const QString scenario = write("harbour.xml", R"(<?xml version="1.0"?>
<scenario>
  <title>test harbour</title>
  <object object_id="pb1" object_type="patrol_boat"><translation>0:-1:-12</translation><scale>1:1:1</scale><colour>red</colour></object>
  <object object_id="tr1" object_type="truck"><translation>-2:-3.5:-12</translation><scale>1:1:1</scale></object>
  <object object_id="by1" object_type="buoy"><translation>0:2:-12</translation><scale>1.5:1.5:1.5</scale></object>
</scenario>
)");

    // Runs the simulation on this stage's scenario with more arguments.
    HostRun simulate(const QStringList& more) const {
        QProcess process;
        process.setProcessEnvironment(foreignEnvironment());
        process.start("python3", QStringList{STAGEVIEW_SOURCE_DIR "/examples/live/simulate.py",
                                             "--scenario", scenario} +
                                     more);
        const bool finished = process.waitForFinished(60000);
        return {finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }
    // The picture of the simulation's snapshot at simulated time t, written to a file and read
    // by the host.
    QImage written(const QString& t, const QString& name) const {
        const HostRun run = simulate({"--write", path(name + ".xml"), "--start", t});
        EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
        const HostRun host =
            runHost(arguments(path(name + ".xml"), {"--output", path(name + ".png")}));
        EXPECT_EQ(host.exitCode, 0) << qPrintable(host.err);
        return image(name + ".png");
    }
};

struct SimulationLink {
    const char* name;
    bool local; // over a local socket, else TCP on loopback
};

// clang-format off
const SimulationLink simulationLinks[] = {
    {"Tcp",   false},
    {"Local", true},
};
// clang-format on

class HostLiveSimulation : public ::testing::TestWithParam<SimulationLink> {};

// Five snapshots from 3 s on, a tenth of a second apart: the host reads them (or skips those
// overtaken) and refuses none, and its last frame is the picture of the last snapshot, at
// 3.4 s, read from a file. The objects have moved since 0 s.
TEST_P(HostLiveSimulation, SnapshotsAreReadAndTheLastOneShown) {
    Simulation stage;
    const QString name = localName("simulation");
    LiveHost host(stage, stage.scenario, {"--output", stage.path("live.png")},
                  GetParam().local ? name : QString());
    ASSERT_TRUE(host.ready);
    const QStringList where =
        GetParam().local ? QStringList{"--local", name}
                         : QStringList{"--connect", QStringLiteral("127.0.0.1:%1").arg(host.port)};
    const HostRun simulation = stage.simulate(where + QStringList{"--count", "5", "--start", "3"});
    EXPECT_EQ(simulation.exitCode, 0) << qPrintable(simulation.err);
    const HostRun run = host.finish();
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    const QRegularExpression counts("documents read (\\d+), refused (\\d+), skipped (\\d+)");
    const QRegularExpressionMatch match = counts.match(run.out);
    ASSERT_TRUE(match.hasMatch()) << qPrintable(run.out);
    EXPECT_GE(match.captured(1).toInt(), 1);
    EXPECT_EQ(match.captured(2).toInt(), 0) << qPrintable(run.err);
    EXPECT_EQ(match.captured(1).toInt() + match.captured(3).toInt(), 5) << qPrintable(run.out);
    const QImage last = stage.written("3.4", "last");
    EXPECT_EQ(stage.image("live.png"), last);
    const QImage start = stage.written("0", "start");
    EXPECT_GT(coveredPixels(last), 0);
    EXPECT_NE(last, start);
}

INSTANTIATE_TEST_SUITE_P(Links, HostLiveSimulation, ::testing::ValuesIn(simulationLinks),
                         CaseName());

// A script selects the buoy by its pixel while the simulation runs: the simulation prints it.
TEST(HostLive, TheSimulationPrintsTheSelection) {
    Simulation stage;
    const QString script =
        stage.write("select.script", "frame\nwand-pixel 80 36\nclick button3\nframe\nframe\n");
    LiveHost host(stage, stage.scenario, {"--script", script});
    ASSERT_TRUE(host.ready);
    const HostRun simulation = stage.simulate(
        {"--connect", QStringLiteral("127.0.0.1:%1").arg(host.port), "--count", "10"});
    EXPECT_EQ(simulation.exitCode, 0) << qPrintable(simulation.err);
    EXPECT_TRUE(simulation.out.split('\n').contains("selected: by1")) << qPrintable(simulation.out);
    EXPECT_EQ(host.finish().exitCode, 0);
}

} // namespace
