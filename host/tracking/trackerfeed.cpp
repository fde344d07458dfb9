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

// The clock starts here and is never restarted, so startedAt, lastDatagramAt and the times given
// to limit are all milliseconds on one scale.
TrackerFeed::TrackerFeed(const TrackerBinding& binding)
    : binding(binding), limit(warningBurst, warningInterval), warn(reportErrorLine) {
    clock.start();
}

// Defined here and not in the header, because unique_ptr needs the complete QUdpSocket to delete
// it and the header only declares that class.
TrackerFeed::~TrackerFeed() = default;

bool TrackerFeed::start(const QString& host, int port, QString* error) {
    socket = std::make_unique<QUdpSocket>();
    // Not shared: a second host on the same port would take some of the datagrams.
    if (!socket->bind(QHostAddress(host), quint16(port), QAbstractSocket::DontShareAddress)) {
        *error = QStringLiteral("cannot take tracker datagrams on %1: %2")
                     .arg(hostPort(host, port), socket->errorString());
        // Back to null only after errorString() has been read. With no socket, port() gives 0 and
        // readPending() and checkArrivals() do nothing.
        socket.reset();
        return false;
    }
    connect(socket.get(), &QUdpSocket::readyRead, this, &TrackerFeed::readPending);
    startedAt = clock.elapsed();
    return true;
}

// Asks the socket and not the caller's number, as a start with port 0 leaves the choice to the
// system.
int TrackerFeed::port() const {
    return socket ? int(socket->localPort()) : 0;
}

QString TrackerFeed::summary() const {
    return QStringLiteral("tracker datagrams read %1, malformed %2")
        .arg(datagramsRead)
        .arg(datagramsMalformed);
}

// Runs both from the readyRead signal and from take(), so the state is current even if the event
// loop has not run since the last frame. Every datagram received counts as read and as a sign of
// life, also one that is then refused or dropped as late.
void TrackerFeed::readPending() {
    while (socket && socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        if (!datagram.isValid())
            return;
        ++datagramsRead;
        lastDatagramAt = clock.elapsed();
        TrackerDatagram parsed;
        TrackerProblem problem;
        if (parseTrackerDatagram(datagram.data(), &parsed, &problem))
            apply(parsed);
        else
            refuse(hostPort(datagram.senderAddress().toString(), datagram.senderPort()), problem);
    }
}

// A datagram without a frame number skips the check of order and is applied as it comes.
void TrackerFeed::apply(const TrackerDatagram& datagram) {
    if (datagram.hasFrame) {
        // A newer frame makes the difference wrap to a huge number: 100 - 101 is 4294967295, above
        // restartGap, so it is read. With 5 last and 4294967290 now, behind is 11: late, across
        // the wrap. With 1000 last and 3 now it is 997: a restart. An equal number gives 0 and is
        // applied again.
        const quint32 behind = lastFrame - datagram.frame; // modulo 2^32: the counter wraps
        // haveFrame guards the first frame: against the initial lastFrame of 0, a first number of
        // 4294967000 would look 296 behind and be dropped.
        if (haveFrame && behind != 0 && behind <= restartGap) {
            ++datagramsLate;
            return;
        }
        haveFrame = true;
        lastFrame = datagram.frame;
    }
    // A body out of sight still counts as having come, but does not reach keep(), so it neither
    // makes an entry nor renews its stamp.
    for (const TrackerBody& body : datagram.bodies) {
        headCame = headCame || body.id == binding.headBody;
        if (body.quality >= 0)
            keep(bodies, body.id, binding.headBody).pose = body.pose;
    }
    for (const TrackerFlystick& stick : datagram.flysticks) {
        wandCame = wandCame || stick.id == binding.wandFlystick;
        Tracked& kept = keep(flysticks, stick.id, binding.wandFlystick);
        if (stick.quality >= 0)
            kept.pose = stick.pose;
        // The buttons come by radio: they count while the flystick is out of sight too.
        kept.hasButtons = true;
        Buttons& state = kept.buttons;
        // Only the first word is used, so buttons 0 to 31 reach the host.
        const unsigned held = stick.buttonWords.isEmpty() ? 0 : stick.buttonWords[0];
        // Changes are gathered with |= until take() clears them. If the word goes 0, 1, 0 between
        // two takes, pressed and released both end as 1 and held as 0. held must be replaced last,
        // since both lines compare against its old value.
        state.pressed |= held & ~state.held;
        state.released |= state.held & ~held;
        state.held = held;
    }
    fresh = true;
}

// Room is made before the insertion, so the new entry cannot be the one dropped. The reference
// points into the map; use it before the next call of keep() on the same map, which may erase that
// entry.
TrackerFeed::Tracked& TrackerFeed::keep(QMap<int, Tracked>& kept, int id, int bound) {
    auto found = kept.find(id);
    if (found == kept.end()) {
        // A binding changed to another id may leave one more than the bound to drop.
        while (kept.size() - int(kept.contains(bound)) >= otherIdsKept) {
            // end() stands for "none found yet". The loop is entered only with at least
            // otherIdsKept entries besides the bound one, so an entry to erase is always found.
            auto oldest = kept.end();
            for (auto it = kept.begin(); it != kept.end(); ++it)
                if (it.key() != bound && (oldest == kept.end() || it->stamp < oldest->stamp))
                    oldest = it;
            kept.erase(oldest);
        }
        found = kept.insert(id, Tracked());
    }
    // A running count and not a time: no two entries share a stamp, so the oldest is never in
    // doubt.
    found->stamp = ++stamp;
    return *found;
}

void TrackerFeed::refuse(const QString& sender, const TrackerProblem& problem) {
    ++datagramsMalformed;
    int held = 0;
    if (!limit.allow(clock.elapsed(), &held))
        return;
    // Cut before escaping, so that no escape sequence is split; the quoted text may therefore come
    // out longer than quotedLength.
    QString quoted = escapedBytes(problem.text.left(quotedLength));
    if (problem.text.size() > quotedLength)
        quoted += QStringLiteral("...");
    // The four texts go in with a single arg() call on purpose: with chained calls, a "%2" inside
    // the sender's bytes would be taken for a place to fill.
    QString line =
        prefixed(QStringLiteral("refused tracker datagram from %1: line %2 \"%3\": %4")
                     .arg(sender, QString::number(problem.line), quoted, problem.reason));
    if (held > 0)
        line += QStringLiteral(" (and %1 more malformed since the last such line)").arg(held);
    // The datagram's bytes, and the parser's quotes of them, escaped again in case.
    warn(escapedText(line));
}

namespace {
QString idList(const QList<int>& ids) {
    if (ids.isEmpty())
        return QStringLiteral("none");
    QStringList names;
    for (int id : ids)
        names << QString::number(id);
    return names.join(QStringLiteral(", "));
}
} // namespace

QString TrackerFeed::receivedText() const {
    if (datagramsRead == 0)
        return QStringLiteral("no datagram");
    return QStringLiteral("%1 datagrams (%2 malformed) with bodies %3 and flysticks %4")
        .arg(datagramsRead)
        .arg(datagramsMalformed)
        .arg(idList(bodies.keys()), idList(flysticks.keys()));
}

QString TrackerFeed::state() const {
    const auto seen = [](bool came) {
        return came ? QStringLiteral("seen") : QStringLiteral("not seen");
    };
    QString line = QStringLiteral("tracker on port %1: %2 datagrams, head body %3 %4, wand "
                                  "flystick %5 %6")
                       .arg(port())
                       .arg(datagramsRead)
                       .arg(binding.headBody)
                       .arg(seen(headCame))
                       .arg(binding.wandFlystick)
                       .arg(seen(wandCame));
    if (lastDatagramAt >= 0 && clock.elapsed() - lastDatagramAt >= silenceSeconds * 1000)
        line += QStringLiteral(", silent for %1 s").arg((clock.elapsed() - lastDatagramAt) / 1000);
    return line;
}

// Each of the two warnings comes at most once, as nothing clears its flag.
void TrackerFeed::checkArrivals() {
    if (!socket)
        return;
    const qint64 now = clock.elapsed();
    if (!missingWarned && now - startedAt >= arrivalSeconds * 1000 && (!headCame || !wandCame)) {
        missingWarned = true;
        QStringList missing;
        if (!headCame)
            missing << QStringLiteral("body %1 (the head)").arg(binding.headBody);
        if (!wandCame)
            missing << QStringLiteral("flystick %1 (the wand)").arg(binding.wandFlystick);
        warn(prefixed(QStringLiteral("tracker: %1 %2 not come in %3 s on port %4; received %5")
                          .arg(missing.join(QStringLiteral(" and ")),
                               missing.size() > 1 ? QStringLiteral("have") : QStringLiteral("has"))
                          .arg(arrivalSeconds)
                          .arg(port())
                          .arg(receivedText())));
    }
    // Before the first datagram the silence is measured from the start of listening.
    const qint64 quietSince = lastDatagramAt >= 0 ? lastDatagramAt : startedAt;
    if (!silenceWarned && now - quietSince >= silenceSeconds * 1000) {
        silenceWarned = true;
        warn(prefixed(QStringLiteral("tracker: no datagram for %1 s on port %2; received %3")
                          .arg(silenceSeconds)
                          .arg(port())
                          .arg(receivedText())));
    }
}

// Reads first, so that checkArrivals() does not complain of something already waiting in the
// socket. value() gives a default entry for an id that is not kept: an invalid pose and no
// buttons.
bool TrackerFeed::take(TrackedInput* out) {
    readPending();
    checkArrivals();
    out->head = bodies.value(binding.headBody).pose;
    const Tracked wand = flysticks.value(binding.wandFlystick);
    out->wand = wand.pose;
    out->hasButtons = wand.hasButtons;
    out->buttons = wand.buttons.held;
    out->pressed = wand.buttons.pressed;
    out->released = wand.buttons.released;
    // Cleared for every flystick, not just the bound one, so that a binding changed later does not
    // bring up old clicks.
    for (Tracked& stick : flysticks)
        stick.buttons.pressed = stick.buttons.released = 0;
    return std::exchange(fresh, false);
}
