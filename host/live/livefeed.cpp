// LiveFeed: the servers, the clients' streams, the followed file and the queue of messages.
#include "live/livefeed.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <qplatformdefs.h>
#include <sys/stat.h>

#include "base/escape.h"
#include "base/hostport.h"
#include "base/report.h"
#include "input/input.h"
#include "input/overlaystatus.h"
#include "input/selectedobject.h"
#include "regularfile.h"
#include "sceneinterface.h"

namespace {
// How long a burst of changes to the followed file may last before it is read.
const int settleMilliseconds = 100;
// Bytes a client's socket reads ahead of the feed: what the pending budget may be overshot by.
const qint64 readAhead = 1 << 20;
// How long a live socket at the local name has to answer.
const int answerMilliseconds = 1000;
} // namespace

namespace {

// Whether a process listens on the local socket at path. The system's table of sockets says so
// without a word to the listener (a connection would count as one of its clients); where there
// is no such table, a connection that is answered says so.
bool localSocketListening(const QString& path) {
    QFile table(QStringLiteral("/proc/net/unix"));
    if (table.open(QIODevice::ReadOnly)) {
        // Num RefCount Protocol Flags Type St Inode Path; the flag 0x10000 marks a listener.
        const QByteArray wanted = QFile::encodeName(path);
        // The first row holds the column titles.
        table.readLine();
        // A row keeps its newline, so an empty result can only mean the end of the table.
        for (QByteArray line = table.readLine(); !line.isEmpty(); line = table.readLine()) {
            const QList<QByteArray> fields = line.trimmed().split(' ');
            // Padding between columns splits into empty strings; they are dropped so that the
            // column numbers below hold.
            QList<QByteArray> words;
            for (const QByteArray& field : fields)
                if (!field.isEmpty())
                    words << field;
            bool ok = false;
            // An unnamed socket has seven words and fails the size test. The path is joined again
            // from the eighth word on, because it may itself contain spaces.
            if (words.size() >= 8 && (words[3].toULong(&ok, 16) & 0x10000) && ok &&
                words.mid(7).join(' ') == wanted)
                return true;
        }
        // The table could be read, so a name missing from it settles the matter and no connection
        // is tried.
        return false;
    }
    QLocalSocket probe;
    probe.connectToServer(path);
    const bool answered = probe.waitForConnected(answerMilliseconds);
    probe.abort();
    return answered;
}

} // namespace

// One connected client and its half-read message. The socket is not owned here: dropClient()
// schedules its deletion.
struct LiveFeed::Client {
    Client(QIODevice* socket, int number, const QString& name, qint64 maxDocument)
        : socket(socket), number(number), name(name), parser(maxDocument) {}
    QIODevice* socket;
    int number;
    QString name; // "client <number> (<address:port or local name>)"
    MessageParser parser;
    QElapsedTimer since; // the unfinished message's first bytes
};

// options and catalog are kept as references and must outlive the feed. Only signals are wired up
// here; clients and the followed file have to wait for start().
LiveFeed::LiveFeed(const LiveOptions& options, const QString& scenario, int maxAttributes,
                   SceneInterface* scene, SceneInput* input, const MenuCatalog& catalog)
    : options(options), scenario(scenario), maxAttributes(maxAttributes), scene(scene),
      input(input), catalog(catalog) {
    // The signal is named by a string that is matched at run time, so a misspelt or renamed signal
    // still compiles.
    connect(scene->getQObject(), SIGNAL(sceneSelectionChanged()), this, SLOT(selectionChanged()));
    // A quarter of the deadline, kept between 10 ms and 1 s: a deadline of 2 s is checked every
    // 500 ms, one of 10 s every second.
    deadlineTimer.setInterval(qBound(10, int(options.messageDeadline * 250), 1000));
    connect(&deadlineTimer, &QTimer::timeout, this, &LiveFeed::checkDeadlines);
    settle.setSingleShot(true);
    settle.setInterval(settleMilliseconds);
    connect(&settle, &QTimer::timeout, this, &LiveFeed::rereadFile);
    connect(&watcher, &QFileSystemWatcher::fileChanged, this, &LiveFeed::fileChanged);
    connect(&watcher, &QFileSystemWatcher::directoryChanged, this, &LiveFeed::fileChanged);
}

// The sockets go with their servers after the clients are destroyed, and a closing socket emits
// disconnected. Without this cut the handler would reach for a Client that no longer exists.
LiveFeed::~LiveFeed() {
    for (auto& client : clients)
        client->socket->disconnect(this);
}

bool LiveFeed::start(QString* error) {
    if (options.follow) {
        // The content at the start is the baseline for rereadFile(): a change notice that leaves
        // the same bytes brings no document. When the file cannot be opened the baseline stays
        // empty.
        QFile file;
        QString reason;
        if (regularfile::open(&file, scenario, {}, &reason))
            lastFileContent = file.readAll();
        watcher.addPath(scenario);
        // A file replaced by a rename drops out of the file watch. The change in its folder is
        // still noticed, and rereadFile() then watches the new file.
        watcher.addPath(QFileInfo(scenario).absolutePath());
    }
    if (!options.listenHost.isEmpty()) {
        tcp = std::make_unique<QTcpServer>();
        const QHostAddress address(options.listenHost);
        if (!tcp->listen(address, quint16(options.listenPort))) {
            *error = QStringLiteral("cannot listen on %1: %2")
                         .arg(hostPort(options.listenHost, options.listenPort), tcp->errorString());
            return false;
        }
        // The address comes from the server, not from the options, because with port 0 the system
        // picks the port.
        reportLines({QStringLiteral("listening on %1")
                         .arg(hostPort(tcp->serverAddress().toString(), tcp->serverPort()))});
        connect(tcp.get(), &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket* socket = tcp->nextPendingConnection())
                accepted(socket, hostPort(socket->peerAddress().toString(), socket->peerPort()));
        });
    }
    if (!options.listenLocal.isEmpty()) {
        local = std::make_unique<QLocalServer>();
        // This has to come before listen(), which fails on a socket file left behind at the same
        // path.
        if (!takeLocalName(error))
            return false;
        if (!local->listen(options.listenLocal)) {
            *error = QStringLiteral("cannot listen on local socket %1: %2")
                         .arg(options.listenLocal, local->errorString());
            return false;
        }
        reportLines({QStringLiteral("listening on local socket %1").arg(local->fullServerName())});
        connect(local.get(), &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* socket = local->nextPendingConnection())
                accepted(socket, QStringLiteral("local %1").arg(options.listenLocal));
        });
    }
    // Only clients can leave a message half-sent; a feed that just follows a file needs no
    // deadline checks.
    if (listening())
        deadlineTimer.start();
    return true;
}

bool LiveFeed::takeLocalName(QString* error) {
    // As the server takes it: an absolute path as it is, another name in the temporary folder.
    const QString path = options.listenLocal.startsWith('/')
                             ? options.listenLocal
                             : QDir::cleanPath(QDir::tempPath()) + '/' + options.listenLocal;
    const QFileInfo info(path);
    // exists() looks through a symbolic link and is false for one that leads nowhere, so links are
    // asked for separately.
    if (!info.exists() && !info.isSymLink())
        return true;
    const auto refused = [&](const QString& why) {
        *error = QStringLiteral("cannot listen on local socket %1: %2 %3")
                     .arg(options.listenLocal, path, why);
        return false;
    };
    QT_STATBUF status;
    // The link itself is examined, not its target, so even a link to a socket is refused. Nothing
    // is removed before both this check and the one for a listener have passed.
    if (QT_LSTAT(QFile::encodeName(path).constData(), &status) != 0 || !S_ISSOCK(status.st_mode))
        return refused(QStringLiteral("exists and is not a socket; it is left as it is"));
    if (localSocketListening(path))
        return refused(QStringLiteral("is already in use"));
    // Nobody answers: a socket left by a host that has ended.
    QLocalServer::removeServer(path);
    return true;
}

bool LiveFeed::listening() const {
    return tcp || local;
}

QString LiveFeed::summary() const {
    return QStringLiteral("documents read %1, refused %2, skipped %3")
        .arg(documentsRead)
        .arg(documentsRefused)
        .arg(documentsSkipped);
}

// Takes over a new connection: makes its Client, wires its signals and reads what has already
// come. The number only counts up, so a name is not used again after its client has left.
void LiveFeed::accepted(QIODevice* socket, const QString& peer) {
    everConnected = true;
    const int number = ++clientNumber;
    clients.push_back(std::make_unique<Client>(
        socket, number, QStringLiteral("client %1 (%2)").arg(number).arg(peer),
        options.maxDocument));
    // Each Client is allocated on its own, so this pointer, which the handlers below capture,
    // stays valid while the vector grows or loses other clients. It ends with dropClient(), which
    // cuts the handlers first.
    Client* client = clients.back().get();
    // The kernel holds what the feed has not taken, so the bytes held here stay bounded.
    if (auto* tcpSocket = qobject_cast<QTcpSocket*>(socket))
        tcpSocket->setReadBufferSize(readAhead);
    else if (auto* localSocket = qobject_cast<QLocalSocket*>(socket))
        localSocket->setReadBufferSize(readAhead);
    reportLines({QStringLiteral("%1 joined").arg(client->name)});
    input->notify(QStringLiteral("%1 joined").arg(client->name));
    connect(socket, &QIODevice::readyRead, this, [this, client] { readClient(client); });
    // The last bytes may arrive together with the disconnection, so they are read before the
    // client is judged. After a false result the Client is already deleted and must not be
    // touched.
    auto gone = [this, client] {
        if (!readClient(client))
            return; // refused and dropped already
        if (client->parser.midMessage())
            refuse(client->name, {client->parser.line(), 1,
                                  QStringLiteral("the client disconnected in the middle of a "
                                                 "message")});
        dropClient(client);
    };
    if (auto* tcpSocket = qobject_cast<QTcpSocket*>(socket))
        connect(tcpSocket, &QTcpSocket::disconnected, this, gone);
    else if (auto* localSocket = qobject_cast<QLocalSocket*>(socket))
        connect(localSocket, &QLocalSocket::disconnected, this, gone);
    // Bytes that came before readyRead was connected would otherwise wait for the next ones. The
    // client may be gone after this call.
    readClient(client);
}

// Takes all the bytes the socket has, lets the parser cut them into messages and queues those for
// beforeUpdate(). Reading nothing is no fault and gives true.
bool LiveFeed::readClient(Client* client) {
    const QByteArray bytes = client->socket->readAll();
    if (bytes.isEmpty())
        return true;
    QVector<LiveMessage> messages;
    LiveProblem problem;
    const bool fine = client->parser.feed(bytes, &messages, &problem);
    // Messages completed before a fault in the same bytes are handled too; the fault itself is
    // dealt with afterwards.
    for (const LiveMessage& message : qAsConst(messages)) {
        if (!message.refusal.isEmpty())
            refuse(client->name, {message.line, message.column, message.refusal});
        else if (message.kind == LiveMessage::Command)
            queue.append({message, client->name});
        else
            enqueueDocument(message.document, client->name);
    }
    if (!fine) {
        refuse(client->name, problem);
        // The rest of the stream cannot be told apart: this client goes, the others stay.
        client->socket->disconnect(this);
        // By now the socket's signals are cut. Otherwise a disconnected signal from close() would
        // run the handler in accepted() and drop the client twice.
        client->socket->close();
        dropClient(client);
        return false;
    }
    // The budget is shared, and the client whose read finds it exceeded is the one to go, not the
    // largest holder. With a limit of 100 bytes, one client holding 90 and another bringing 20
    // make 110, and the second is closed. A client that holds nothing is spared.
    if (client->parser.held() > 0 && pendingBytes() > options.maxPending) {
        refuse(client->name,
               {client->parser.line(), 1,
                QStringLiteral("the unfinished documents of all clients would hold more than %1 "
                               "bytes (--max-pending)")
                    .arg(options.maxPending)});
        closeClient(client);
        return false;
    }
    // The clock is not restarted by further bytes, so sending a message in tiny pieces does not
    // put off the deadline. It stops only when a read ends between two messages.
    if (!client->parser.midMessage())
        client->since.invalidate();
    else if (!client->since.isValid())
        client->since.start();
    return true;
}

void LiveFeed::dropClient(Client* client) {
    for (auto it = clients.begin(); it != clients.end(); ++it) {
        if (it->get() != client)
            continue;
        reportLines({QStringLiteral("%1 left").arg(client->name)});
        input->notify(QStringLiteral("%1 left").arg(client->name));
        // The socket may be the sender of the signal being handled, so it is deleted later, from
        // the event loop. The erase below frees the Client, which is why its name is reported
        // first.
        client->socket->disconnect(this);
        client->socket->deleteLater();
        clients.erase(it);
        return;
    }
}

// abort() throws away unsent output instead of waiting for it to be written. The signals are cut
// first, since it may emit disconnected at once.
void LiveFeed::closeClient(Client* client) {
    client->socket->disconnect(this);
    if (auto* tcpSocket = qobject_cast<QTcpSocket*>(client->socket))
        tcpSocket->abort();
    else if (auto* localSocket = qobject_cast<QLocalSocket*>(client->socket))
        localSocket->abort();
    dropClient(client);
}

qint64 LiveFeed::pendingBytes() const {
    qint64 sum = 0;
    for (const auto& client : clients)
        sum += client->parser.held();
    return sum;
}

void LiveFeed::checkDeadlines() {
    const qint64 deadline = qint64(options.messageDeadline * 1000);
    // The late clients are collected first, because dropClient() erases from the vector that the
    // loop walks through.
    QVector<Client*> late;
    for (auto& client : clients)
        if (client->since.isValid() && client->since.elapsed() > deadline)
            late << client.get();
    for (Client* client : qAsConst(late)) {
        refuse(client->name, {client->parser.line(), 1,
                              QStringLiteral("a message left half-sent for more than %1 s")
                                  .arg(options.messageDeadline)});
        client->socket->disconnect(this);
        client->socket->close();
        dropClient(client);
    }
}

void LiveFeed::refuse(const QString& source, const LiveProblem& problem) {
    ++documentsRefused;
    const QString line = QStringLiteral("refused from %1:%2:%3: %4")
                             .arg(source, QString::number(problem.line),
                                  QString::number(problem.column), problem.reason);
    reportOutside(line);
    input->notify(escapedText(line));
}

void LiveFeed::enqueueDocument(const QByteArray& document, const QString& source) {
    // The scene parses these same bytes again: it reads only from a device and changes its
    // objects as it reads, so the check must be over before the scene sees the document.
    LiveProblem problem;
    if (!checkLiveDocument(document, &problem, maxAttributes)) {
        refuse(source, problem);
        return;
    }
    // Only the newest document is read: the older ones need not be held.
    for (Queued& item : queue)
        if (item.message.kind == LiveMessage::Scenario)
            item.message.document.clear();
    // The older entries stay in the queue, emptied, so that beforeUpdate() still counts them as
    // skipped.
    LiveMessage message;
    message.kind = LiveMessage::Scenario;
    message.document = document;
    queue.append({message, source});
}

void LiveFeed::fileChanged() {
    // Starting the single-shot timer again puts the reading off: changes at 0, 60 and 120 ms lead
    // to one read at about 220 ms.
    settle.start();
}

void LiveFeed::rereadFile() {
    // A file renamed over the watched one is a new file: watch it again.
    if (!watcher.files().contains(scenario) && QFileInfo::exists(scenario))
        watcher.addPath(scenario);
    QFile file;
    QString reason;
    if (!regularfile::open(&file, scenario, {}, &reason)) {
        // Between the removal and the rename; the rename brings another change.
        if (QFileInfo::exists(scenario))
            refuse(scenario, {0, 0, reason});
        return;
    }
    // Counts each successful opening, also when the file then proves too large or unchanged.
    ++followedReads;
    // The size is checked before the content is loaded, so a file over the limit is not read into
    // memory here.
    if (file.size() > options.maxDocument) {
        refuse(scenario, {1, 1,
                                  QStringLiteral("document of %1 bytes is over the limit of %2 "
                                                 "bytes (--max-document)")
                                      .arg(file.size())
                                      .arg(options.maxDocument)});
        return;
    }
    const QByteArray content = file.readAll();
    // The watch on the folder also reports changes to neighbouring files; those end here.
    if (content == lastFileContent)
        return;
    // Remembered before the document is checked, so a bad file is refused once and not again at
    // every later notice.
    lastFileContent = content;
    enqueueDocument(content, scenario);
}

void LiveFeed::afterUpdate() {
    if (OverlayStatus* status = input->overlayStatus())
        status->setFeedLine(summary());
}

void LiveFeed::sessionEnds() {
    reportLines({summary()});
}

// Runs through the queue in arrival order. With command A, document 1, command B and document 2
// waiting, A and B are carried out, document 1 is skipped and document 2 is read last.
void LiveFeed::beforeUpdate() {
    if (queue.isEmpty())
        return;
    // The queue is emptied before the work starts, so whatever is added while the scene reacts
    // waits for the next update and does not disturb this loop.
    const QVector<Queued> work = std::exchange(queue, {});
    int newest = -1;
    for (int i = 0; i < work.size(); ++i)
        if (work[i].message.kind == LiveMessage::Scenario)
            newest = i;
    for (int i = 0; i < work.size(); ++i) {
        const Queued& item = work[i];
        if (item.message.kind == LiveMessage::Command) {
            input->command(item.message.command);
            continue;
        }
        if (i != newest) {
            ++documentsSkipped;
            continue;
        }
        // QBuffer needs an array it could modify, while the items here are const.
        QByteArray document = item.message.document;
        QBuffer buffer(&document);
        buffer.open(QIODevice::ReadOnly);
        // The document passed checkLiveDocument() when it was queued, but the scene may still
        // reject it, and then it counts as refused, not as read.
        if (scene->readScene(&buffer)) {
            ++documentsRead;
        } else {
            refuse(item.source, {0, 0, scene->errorString()});
        }
    }
}

void LiveFeed::selectionChanged() {
    const QByteArray line = "selected " + SelectedObject::read(scene, catalog).id.toUtf8() + "\n";
    // Collected first, since closeClient() changes the vector being walked through.
    QVector<Client*> full;
    for (auto& client : clients) {
        // write() only adds to the socket's own buffer. The flush hands the system what it takes
        // now, so that bytesToWrite() below measures what is really held up.
        client->socket->write(line);
        if (auto* tcpSocket = qobject_cast<QTcpSocket*>(client->socket))
            tcpSocket->flush();
        else if (auto* localSocket = qobject_cast<QLocalSocket*>(client->socket))
            localSocket->flush();
        // What the system would not take waits here, for a client that may never read.
        if (client->socket->bytesToWrite() > options.maxClientOutput)
            full << client.get();
    }
    for (Client* client : qAsConst(full)) {
        reportOutside(QStringLiteral("closed %1: it left more than %2 bytes of \"selected\" lines "
                                     "unread (--max-client-output)")
                          .arg(client->name)
                          .arg(options.maxClientOutput));
        closeClient(client);
    }
}
