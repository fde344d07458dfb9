// DisFeed: the socket, the counts and warnings, and the document given to the scene.
#include "dis/disfeed.h"

#include <QBuffer>
#include <QMetaObject>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <cstdio>

#include "dis/entitydocument.h"
#include "input/menucatalog.h"
#include "sceneinterface.h"

namespace {
// Warnings of refused datagrams: five at once, then one a second, as the tracker's.
const int warningBurst = 5;
const qint64 warningInterval = 1000;
// Entity types named in a warning at most; further unmapped types are only counted.
const int maxNamedTypes = 1000;
// A large receive buffer, so that a burst of PDUs between two frames is not dropped.
const int receiveBuffer = 8 * 1024 * 1024;

bool moves(const DisEntityState& s) {
    if (s.algorithm <= 1)
        return false;
    for (int i = 0; i < 3; ++i)
        if (s.velocity[i] != 0 || s.acceleration[i] != 0 || s.angularVelocity[i] != 0)
            return true;
    return false;
}

} // namespace

DisFeed::DisFeed(const DisOptions& options, SceneInterface* scene, bool earthstage,
                 MenuCatalog* catalog)
    : options(options), scene(scene), earthstage(earthstage), catalog(catalog),
      limit(warningBurst, warningInterval), warn([](const QString& line) {
          std::fprintf(stderr, "%s\n", qPrintable(line));
          std::fflush(stderr);
      }) {
    clock.start();
    now = [this] { return clock.elapsed(); };
}

DisFeed::~DisFeed() = default;

bool DisFeed::start(QString* error) {
    if (!options.types.isEmpty()) {
        if (!mapping.load(options.types, error))
            return false;
        mapped = true;
    }
    if (options.originGiven)
        placement = std::make_unique<DisPlacement>(DisPlacement::local(
            options.origin[0], options.origin[1], options.origin[2], options.scale));
    else if (earthstage)
        placement = std::make_unique<DisPlacement>(DisPlacement::earthTile());
    else {
        *error = QStringLiteral("--dis needs --dis-origin LAT,LON,ALT: only earthstage places "
                                "entities by their latitude and longitude without one");
        return false;
    }
    // The scene's own objects, read before the feed starts, stay in every document.
    for (QObject* child : scene->getQObject()->children()) {
        if (!child->inherits("ScenarioObject"))
            continue;
        QString id;
        QMetaObject::invokeMethod(child, "getScenarioObjectID", Qt::DirectConnection,
                                  Q_RETURN_ARG(QString, id));
        kept << id;
    }
    kept.sort();
    if (options.host.isEmpty())
        return true; // datagrams come through take() only
    socket = std::make_unique<QUdpSocket>();
    const QHostAddress address(options.host);
    const bool group = address.isMulticast();
    const bool shared = group || address == QHostAddress::AnyIPv4 || address == QHostAddress::Any;
    // Several viewers on one machine may share a broadcast or multicast port.
    const bool bound =
        group ? socket->bind(QHostAddress::AnyIPv4, quint16(options.port),
                             QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)
              : socket->bind(address, quint16(options.port),
                             shared
                                 ? QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint
                                 : QAbstractSocket::DontShareAddress);
    if (!bound) {
        *error = QStringLiteral("cannot take DIS on udp %1:%2: %3")
                     .arg(options.host)
                     .arg(options.port)
                     .arg(socket->errorString());
        socket.reset();
        return false;
    }
    if (group && !socket->joinMulticastGroup(address)) {
        *error = QStringLiteral("cannot join the multicast group %1: %2")
                     .arg(options.host, socket->errorString());
        socket.reset();
        return false;
    }
    socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, receiveBuffer);
    return true;
}

int DisFeed::port() const {
    return socket ? int(socket->localPort()) : 0;
}

QString DisFeed::where() const {
    const QHostAddress address(options.host);
    return QStringLiteral("udp %1:%2%3, exercise %4")
        .arg(options.host)
        .arg(port())
        .arg(address.isMulticast() ? QStringLiteral(" (multicast group joined)") : QString())
        .arg(options.exercise);
}

void DisFeed::readPending() {
    while (socket && socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        if (!datagram.isValid())
            return;
        take(datagram.data(), QStringLiteral("%1:%2")
                                  .arg(datagram.senderAddress().toString())
                                  .arg(datagram.senderPort()));
    }
}

void DisFeed::take(const QByteArray& bytes, const QString& sender) {
    ++receivedTotal;
    const DisDatagram datagram = parseDisDatagram(bytes);
    if (datagram.kind == DisDatagram::Refused) {
        refuse(sender, datagram);
        return;
    }
    if (datagram.kind == DisDatagram::OtherType) {
        ++otherTypeCount;
        return;
    }
    if (datagram.state.exercise != options.exercise) {
        ++otherExerciseCount;
        return;
    }
    ++entityStateCount;
    switch (table.apply(datagram.state, now())) {
    case DisEntityTable::Removed:
        ++deactivatedCount;
        changed = true;
        break;
    case DisEntityTable::Added:
    case DisEntityTable::Updated:
        changed = true;
        break;
    case DisEntityTable::Ignored:
    case DisEntityTable::Full:
        break;
    }
}

void DisFeed::refuse(const QString& sender, const DisDatagram& datagram) {
    ++refusedTotal;
    ++refusedBy[int(datagram.reason)];
    int held = 0;
    if (!limit.allow(now(), &held))
        return;
    QString line = QStringLiteral("stagehost: refused DIS datagram from %1: %2: %3")
                       .arg(sender, disRefusalName(datagram.reason), datagram.detail);
    if (held > 0)
        line += QStringLiteral(" (and %1 more refused since the last such line)").arg(held);
    warn(line);
}

void DisFeed::noteUnmapped(const DisEntityState& state) {
    const quint64 key = disTypeKey(state.type, 7);
    if (unmappedTypes.contains(key) || unmappedTypes.size() >= maxNamedTypes)
        return;
    unmappedTypes.insert(key);
    warn(QStringLiteral("stagehost: warning: DIS entity type %1 (first %2) matches no rule of "
                        "%3 and there is no default: entities of that type are not shown")
             .arg(state.type.dotted(), disObjectId(state), options.types));
}

void DisFeed::beforeUpdate() {
    readPending();
    const qint64 time = now();
    const int gone = table.expire(time, qint64(options.timeout * 1000));
    if (gone > 0) {
        timedOut += gone;
        changed = true;
    }
    if (time - rateMark >= 1000) {
        rate = double(receivedTotal - rateMarkCount) * 1000.0 / double(time - rateMark);
        rateMark = time;
        rateMarkCount = receivedTotal;
    }
    bool moving = false;
    for (const DisEntity& entity : table.entities())
        if (moves(entity.state)) {
            moving = true;
            break;
        }
    if (!changed && !moving)
        return;
    changed = false;
    QVector<DisSceneObject> objects;
    objects.reserve(table.size());
    int unmapped = 0, offTile = 0;
    for (const DisEntity& entity : table.entities()) {
        DisSceneObject object;
        const double seconds = double(time - entity.heard) / 1000.0;
        switch (disSceneObject(entity, seconds, *placement, mapped ? &mapping : nullptr, &object)) {
        case DisHidden::Shown:
            if (catalog && !typed.contains(object.id)) {
                catalog->setObjectType(object.id, object.type);
                typed.insert(object.id);
            }
            objects << object;
            break;
        case DisHidden::Unmapped:
            ++unmapped;
            noteUnmapped(entity.state);
            break;
        case DisHidden::OffTile:
            ++offTile;
            break;
        }
    }
    unmappedCount = unmapped;
    offTileCount = offTile;
    if (objects.isEmpty() && !shownAny)
        return;
    // The order of the identifiers is the scene's; the document's order does not matter.
    QByteArray document = disScenarioDocument(kept, objects);
    QBuffer buffer(&document);
    buffer.open(QIODevice::ReadOnly);
    if (scene->readScene(&buffer))
        ++documentsRead;
    else {
        ++documentsFailed;
        warn(QStringLiteral("stagehost: the scene did not read the DIS entities: %1")
                 .arg(scene->errorString()));
    }
    shownAny = !objects.isEmpty();
    lastShown = objects.size();
}

QString DisFeed::overlayLine() const {
    return QStringLiteral("DIS: %1 entities, %2 PDUs/s, %3 refused")
        .arg(table.size())
        .arg(qRound(rate))
        .arg(refusedTotal);
}

QStringList DisFeed::summary() const {
    QStringList reasons;
    for (int i = 0; i < int(DisRefusal::Count); ++i)
        if (refusedBy[i] > 0)
            reasons << QStringLiteral("%1 %2").arg(disRefusalName(DisRefusal(i))).arg(refusedBy[i]);
    QString refusedLine = QStringLiteral("refused %1").arg(refusedTotal);
    if (!reasons.isEmpty())
        refusedLine += QStringLiteral(" (%1)").arg(reasons.join(QStringLiteral(", ")));
    return {QStringLiteral("DIS datagrams %1: entity states %2, other PDU types %3, other "
                           "exercises %4, %5")
                .arg(receivedTotal)
                .arg(entityStateCount)
                .arg(otherTypeCount)
                .arg(otherExerciseCount)
                .arg(refusedLine),
            QStringLiteral("DIS entities %1: shown %2, unmapped %3, off the tile %4, timed out "
                           "%5, deactivated %6, turned away %7")
                .arg(table.size())
                .arg(lastShown)
                .arg(unmappedCount)
                .arg(offTileCount)
                .arg(timedOut)
                .arg(deactivatedCount)
                .arg(table.turnedAway())};
}
