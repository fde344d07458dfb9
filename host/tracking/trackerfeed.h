// TrackerFeed: an optical tracker's datagrams over UDP, turned into the newest tracked input.
#ifndef TRACKERFEED_H
#define TRACKERFEED_H

#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "tracking/trackedinput.h"
#include "base/warninglimit.h"

class QUdpSocket;
struct TrackerDatagram;
struct TrackerProblem;

// Reads every datagram that reaches its UDP port and keeps, per body and per flystick, the
// last pose reported with a quality of 0 or more, and each flystick's buttons. A malformed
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

    int read() const { return datagramsRead; }
    int malformed() const { return datagramsMalformed; }
    int late() const { return datagramsLate; }
    // "tracker datagrams read N, malformed N".
    QString summary() const;

    // Where the warnings go (one line each, without a line end); standard error by default.
    void setWarningSink(std::function<void(const QString&)> sink) { warn = std::move(sink); }

  private:
    struct Buttons {
        unsigned held = 0;
        unsigned pressed = 0;
        unsigned released = 0;
    };

    void apply(const TrackerDatagram& datagram);
    void refuse(const QString& sender, const TrackerProblem& problem);

    TrackerBinding binding;
    std::unique_ptr<QUdpSocket> socket;
    QMap<int, TrackedPose> bodies;
    QMap<int, TrackedPose> flysticks;
    QMap<int, Buttons> buttons;
    bool haveFrame = false;
    quint32 lastFrame = 0;
    bool fresh = false;
    int datagramsRead = 0;
    int datagramsMalformed = 0;
    int datagramsLate = 0;
    WarningLimit limit;
    QElapsedTimer clock;
    std::function<void(const QString&)> warn;
};

#endif
