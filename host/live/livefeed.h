// LiveFeed: scenario documents and command strings from clients and a followed file.
#ifndef LIVEFEED_H
#define LIVEFEED_H

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVector>
#include <memory>

#include "config/options.h"
#include "live/messageparser.h"
#include "rendering/framelistener.h"

class MenuCatalog;
class QIODevice;
class QLocalServer;
class QTcpServer;
class SceneInput;
class SceneInterface;

// Gathers what clients send (over TCP or a local socket) and what the followed scenario file
// says, checks every document before the scene sees it, and applies the queue right before an
// update: commands in arrival order, and of the documents only the newest, at its place among
// the commands (the older ones are skipped). Every client hears "selected <identifier>" when
// the selection changes. As the frame's listener it applies the queue before every update,
// keeps the overlay's line on the documents after it, and says the counts at the end.
class LiveFeed : public QObject, public FrameListener {
    Q_OBJECT

  public:
    // scenario: the file that --follow follows; maxAttributes: of one element of a document.
    LiveFeed(const LiveOptions& options, const QString& scenario, int maxAttributes,
             SceneInterface* scene, SceneInput* input, const MenuCatalog& catalog);
    ~LiveFeed() override;

    // Listens and watches as the options say. False with *error when it cannot.
    bool start(QString* error);
    // Whether clients may connect.
    bool listening() const;
    // A client has been connected.
    bool connected() const { return everConnected; }
    // A client has been connected and none is left.
    bool ended() const { return everConnected && clients.empty(); }
    // Called on the update thread right before an update.
    void beforeUpdate() override;
    // After an update: the overlay status, when the input has one, shows summary().
    void afterUpdate() override;
    // "stagehost: " and summary().
    void sessionEnds() override;

    int read() const { return documentsRead; }
    int refused() const { return documentsRefused; }
    int skipped() const { return documentsSkipped; }
    // Times the followed file has been opened and read since start().
    int fileReads() const { return followedReads; }
    // "documents read N, refused N, skipped N".
    QString summary() const;

  private slots:
    void selectionChanged();

  private:
    struct Client;
    struct Queued {
        LiveMessage message;
        QString source;
    };

    void accepted(QIODevice* socket, const QString& peer);
    // False when the client's stream was bad: it has been refused and dropped.
    bool readClient(Client* client);
    void dropClient(Client* client);
    // Closes a client at once, without waiting for what it has not read.
    void closeClient(Client* client);
    // Bytes of unfinished messages held for all clients.
    qint64 pendingBytes() const;
    // Takes the local socket's name, removing a stale socket there; false with *error when the
    // name is in use or not a socket.
    bool takeLocalName(QString* error);
    void checkDeadlines();
    void refuse(const QString& source, const LiveProblem& problem);
    void enqueueDocument(const QByteArray& document, const QString& source);
    void fileChanged();
    void rereadFile();

    const LiveOptions& options;
    QString scenario;
    int maxAttributes;
    SceneInterface* scene;
    SceneInput* input;
    const MenuCatalog& catalog;
    std::unique_ptr<QTcpServer> tcp;
    std::unique_ptr<QLocalServer> local;
    std::vector<std::unique_ptr<Client>> clients;
    int clientNumber = 0;
    bool everConnected = false;
    QVector<Queued> queue;
    QTimer deadlineTimer;
    QFileSystemWatcher watcher;
    QTimer settle;
    QByteArray lastFileContent;
    int documentsRead = 0;
    int documentsRefused = 0;
    int documentsSkipped = 0;
    int followedReads = 0;
};

#endif
