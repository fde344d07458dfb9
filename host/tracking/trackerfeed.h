// TrackerFeed: an optical tracker's datagrams over UDP, turned into the newest tracked input.
#ifndef TRACKERFEED_H
#define TRACKERFEED_H

#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "base/warninglimit.h"
#include "tracking/trackedinput.h"

class QUdpSocket;
struct TrackerDatagram;
struct TrackerProblem;

// Reads every datagram that reaches its UDP port and keeps, per body and per flystick, the
// last pose reported with a quality of 0 or more, and each flystick's buttons: for the body
// and the flystick the binding names, and for the otherIdsKept others of each kind reported
// last (ids reach 2^31, and any sender may report new ones in every datagram). A malformed
// datagram is counted, warned of and skipped whole. One whose frame number is a little behind
// the last one read came late and is dropped; one far behind is a tracker that started again,
// and is read. The host takes the newest state between frames.
class TrackerFeed : public QObject {
    Q_OBJECT

  public:
    explicit TrackerFeed(const TrackerBinding& binding = TrackerBinding());
    ~TrackerFeed() override;

    // Binds host:port (port 0: any free one). False with *error when it cannot.
    bool start(const QString& host, int port, QString* error);
    // The port bound, once started.
    int port() const;
    void setBinding(const TrackerBinding& binding) { this->binding = binding; }

    // Reads the datagrams waiting on the socket.
    void readPending();
    // Reads what is waiting, then gives the head and wand that the binding names and the
    // wand's buttons. True when a datagram has been read into the state since the last take.
    bool take(TrackedInput* out);

    // How many bodies, and how many flysticks, besides the bound ones keep their state: for
    // diagnostics, and for a binding changed to one of them.
    static const int otherIdsKept = 16;
    // The ids whose state is kept, the bound ones among them, in increasing order.
    QList<int> keptBodies() const { return bodies.keys(); }
    QList<int> keptFlysticks() const { return flysticks.keys(); }

    int read() const { return datagramsRead; }
    int malformed() const { return datagramsMalformed; }
    int late() const { return datagramsLate; }
    // "tracker datagrams read N, malformed N".
    QString summary() const;
    // One line on what has come: the datagrams, and whether the bound body and flystick have.
    QString state() const;
    // Warns once when the bound body or flystick has not come arrivalSeconds after the start,
    // and once when no datagram has come for silenceSeconds; take() calls it.
    void checkArrivals();
    static const int arrivalSeconds = 2;
    static const int silenceSeconds = 5;

    // Where the warnings go (one line each, without a line end); standard error by default.
    void setWarningSink(std::function<void(const QString&)> sink) { warn = std::move(sink); }

  private:
    struct Buttons {
        unsigned held = 0;
        unsigned pressed = 0;
        unsigned released = 0;
    };

    // What is kept of one body or flystick.
    struct Tracked {
        TrackedPose pose;
        bool hasButtons = false;
        Buttons buttons;
        quint64 stamp = 0; // when it was last reported
    };

    // The entry of id, made when new; when more than otherIdsKept entries besides bound's
    // would be kept, the one reported longest ago goes.
    Tracked& keep(QMap<int, Tracked>& kept, int id, int bound);
    void apply(const TrackerDatagram& datagram);
    void refuse(const QString& sender, const TrackerProblem& problem);
    // What has come: "bodies 0, 3 and flysticks none" and the like.
    QString receivedText() const;

    TrackerBinding binding;
    std::unique_ptr<QUdpSocket> socket;
    QMap<int, Tracked> bodies;
    QMap<int, Tracked> flysticks;
    quint64 stamp = 0;
    bool haveFrame = false;
    quint32 lastFrame = 0;
    bool fresh = false;
    int datagramsRead = 0;
    int datagramsMalformed = 0;
    int datagramsLate = 0;
    WarningLimit limit;
    QElapsedTimer clock;
    qint64 startedAt = 0;
    qint64 lastDatagramAt = -1;
    bool missingWarned = false;
    bool silenceWarned = false;
    // Whether the bound ones have ever come (an id once kept may be dropped later).
    bool headCame = false;
    bool wandCame = false;
    std::function<void(const QString&)> warn;
};

#endif
