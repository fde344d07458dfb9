// TrackerFeed: the socket, the checks of order and the state per body and flystick.
#include "tracking/trackerfeed.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <utility>

#include "base/escape.h"
#include "base/hostport.h"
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
        *error = QStringLiteral("cannot take tracker datagrams on %1: %2")
                     .arg(hostPort(host, port), socket->errorString());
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
            refuse(hostPort(datagram.senderAddress().toString(), datagram.senderPort()), problem);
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
            keep(bodies, body.id, binding.headBody).pose = body.pose;
    for (const TrackerFlystick& stick : datagram.flysticks) {
        Tracked& kept = keep(flysticks, stick.id, binding.wandFlystick);
        if (stick.quality >= 0)
            kept.pose = stick.pose;
        // The buttons come by radio: they count while the flystick is out of sight too.
        kept.hasButtons = true;
        Buttons& state = kept.buttons;
        const unsigned held = stick.buttonWords.isEmpty() ? 0 : stick.buttonWords[0];
        state.pressed |= held & ~state.held;
        state.released |= state.held & ~held;
        state.held = held;
    }
    fresh = true;
}

TrackerFeed::Tracked& TrackerFeed::keep(QMap<int, Tracked>& kept, int id, int bound) {
    auto found = kept.find(id);
    if (found == kept.end()) {
        // A binding changed to another id may leave one more than the bound to drop.
        while (kept.size() - int(kept.contains(bound)) >= otherIdsKept) {
            auto oldest = kept.end();
            for (auto it = kept.begin(); it != kept.end(); ++it)
                if (it.key() != bound && (oldest == kept.end() || it->stamp < oldest->stamp))
                    oldest = it;
            kept.erase(oldest);
        }
        found = kept.insert(id, Tracked());
    }
    found->stamp = ++stamp;
    return *found;
}

void TrackerFeed::refuse(const QString& sender, const TrackerProblem& problem) {
    ++datagramsMalformed;
    int held = 0;
    if (!limit.allow(clock.elapsed(), &held))
        return;
    QString quoted = escapedBytes(problem.text.left(quotedLength));
    if (problem.text.size() > quotedLength)
        quoted += QStringLiteral("...");
    QString line =
        prefixed(QStringLiteral("refused tracker datagram from %1: line %2 \"%3\": %4")
                     .arg(sender, QString::number(problem.line), quoted, problem.reason));
    if (held > 0)
        line += QStringLiteral(" (and %1 more malformed since the last such line)").arg(held);
    // The datagram's bytes, and the parser's quotes of them, escaped again in case.
    warn(escapedText(line));
}

bool TrackerFeed::take(TrackedInput* out) {
    readPending();
    out->head = bodies.value(binding.headBody).pose;
    const Tracked wand = flysticks.value(binding.wandFlystick);
    out->wand = wand.pose;
    out->hasButtons = wand.hasButtons;
    out->buttons = wand.buttons.held;
    out->pressed = wand.buttons.pressed;
    out->released = wand.buttons.released;
    for (Tracked& stick : flysticks)
        stick.buttons.pressed = stick.buttons.released = 0;
    return std::exchange(fresh, false);
}
