// TrackerFeed: the socket, the checks of order and the state per body and flystick.
#include "tracking/trackerfeed.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <utility>

#include "base/report.h"
#include "tracking/trackerparser.h"

namespace {
// A frame number at most this far behind the last one read is a late datagram; further
// behind, the tracker has started counting again (ten seconds at 60 frames a second).
const quint32 restartGap = 600;
// Warnings of malformed datagrams: five at once, then one a second.
const int warningBurst = 5;
const qint64 warningInterval = 1000;
// How much of a refused line a warning quotes.
const int quotedLength = 100;
} // namespace

TrackerFeed::TrackerFeed(const TrackerBinding& binding)
    : binding(binding), limit(warningBurst, warningInterval), warn(reportErrorLine) {
    clock.start();
}

TrackerFeed::~TrackerFeed() = default;

bool TrackerFeed::start(const QString& host, int port, QString* error) {
    socket = std::make_unique<QUdpSocket>();
    // Not shared: a second host on the same port would take some of the datagrams.
    if (!socket->bind(QHostAddress(host), quint16(port), QAbstractSocket::DontShareAddress)) {
        *error = QStringLiteral("cannot take tracker datagrams on %1:%2: %3")
                     .arg(host)
                     .arg(port)
                     .arg(socket->errorString());
        socket.reset();
        return false;
    }
    connect(socket.get(), &QUdpSocket::readyRead, this, &TrackerFeed::readPending);
    return true;
}

int TrackerFeed::port() const {
    return socket ? int(socket->localPort()) : 0;
}

QString TrackerFeed::summary() const {
    return QStringLiteral("tracker datagrams read %1, malformed %2")
        .arg(datagramsRead)
        .arg(datagramsMalformed);
}

void TrackerFeed::readPending() {
    while (socket && socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        if (!datagram.isValid())
            return;
        ++datagramsRead;
        TrackerDatagram parsed;
        TrackerProblem problem;
        if (parseTrackerDatagram(datagram.data(), &parsed, &problem))
            apply(parsed);
        else
            refuse(QStringLiteral("%1:%2")
                       .arg(datagram.senderAddress().toString())
                       .arg(datagram.senderPort()),
                   problem);
    }
}

void TrackerFeed::apply(const TrackerDatagram& datagram) {
    if (datagram.hasFrame) {
        const quint32 behind = lastFrame - datagram.frame; // modulo 2^32: the counter wraps
        if (haveFrame && behind != 0 && behind <= restartGap) {
            ++datagramsLate;
            return;
        }
        haveFrame = true;
        lastFrame = datagram.frame;
    }
    for (const TrackerBody& body : datagram.bodies)
        if (body.quality >= 0)
            bodies[body.id] = body.pose;
    for (const TrackerFlystick& stick : datagram.flysticks) {
        if (stick.quality >= 0)
            flysticks[stick.id] = stick.pose;
        // The buttons come by radio: they count while the flystick is out of sight too.
        Buttons& state = buttons[stick.id];
        const unsigned held = stick.buttonWords.isEmpty() ? 0 : stick.buttonWords[0];
        state.pressed |= held & ~state.held;
        state.released |= state.held & ~held;
        state.held = held;
    }
    fresh = true;
}

void TrackerFeed::refuse(const QString& sender, const TrackerProblem& problem) {
    ++datagramsMalformed;
    int held = 0;
    if (!limit.allow(clock.elapsed(), &held))
        return;
    QString quoted = QString::fromLatin1(problem.text.left(quotedLength));
    if (problem.text.size() > quotedLength)
        quoted += QStringLiteral("...");
    QString line = prefixed(QStringLiteral("refused tracker datagram from %1: line %2 \"%3\": %4")
                                .arg(sender)
                                .arg(problem.line)
                                .arg(quoted, problem.reason));
    if (held > 0)
        line += QStringLiteral(" (and %1 more malformed since the last such line)").arg(held);
    warn(line);
}

bool TrackerFeed::take(TrackedInput* out) {
    readPending();
    out->head = bodies.value(binding.headBody);
    out->wand = flysticks.value(binding.wandFlystick);
    const auto wandButtons = buttons.constFind(binding.wandFlystick);
    out->hasButtons = wandButtons != buttons.constEnd();
    out->buttons = out->hasButtons ? wandButtons->held : 0;
    out->pressed = out->hasButtons ? wandButtons->pressed : 0;
    out->released = out->hasButtons ? wandButtons->released : 0;
    for (Buttons& state : buttons)
        state.pressed = state.released = 0;
    return std::exchange(fresh, false);
}
