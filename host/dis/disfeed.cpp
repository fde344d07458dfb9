// DisFeed: the socket, the counts and warnings, and the document given to the scene.
#include "dis/disfeed.h"

#include <QBuffer>
#include <QMetaMethod>
#include <QMetaObject>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <algorithm>
#include <cmath>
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
// The smallest change of heading, pitch or roll (degrees) that a frame moved by slots writes.
const double angleStep = 1e-6;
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

// What a document said of an entity that slots cannot change, and the object it made.
struct DisFeed::Shown {
    QString type;
    float scale[3];
    QByteArray marking;
    int force;
    QString disType;
    QObject* object = nullptr;
    QMap<QString, QString>* fields = nullptr;
    // What the object was last given.
    double translation[3];
    double attitude[3];
};

DisFeed::DisFeed(const DisOptions& options, SceneInterface* scene, bool earthstage,
                 MenuCatalog* catalog, bool slotsAllowed)
    : options(options), scene(scene), earthstage(earthstage), catalog(catalog),
      slotsAllowed(slotsAllowed), limit(warningBurst, warningInterval),
      warn([](const QString& line) {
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
        fresh.insert(datagram.state.key());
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
    for (auto it = table.entities().begin(); it != table.entities().end(); ++it) {
        const DisEntity& entity = *it;
        // An entity that neither moves nor was heard from since the last frame is where it was.
        auto cached = placedCache.find(it.key());
        const bool known = cached != placedCache.end();
        if (!known)
            cached = placedCache.insert(it.key(), Placed());
        if (!known || moves(entity.state) || fresh.contains(it.key())) {
            cached->hidden =
                disSceneObject(entity, double(time - entity.heard) / 1000.0, *placement,
                               mapped ? &mapping : nullptr, &cached->object);
        }
        const DisSceneObject& object = cached->object;
        switch (cached->hidden) {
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
    fresh.clear();
    // Entities that left leave their places behind: dropped once they are many.
    if (placedCache.size() > 2 * table.size() + 64)
        for (auto it = placedCache.begin(); it != placedCache.end();)
            it = table.entities().contains(it.key()) ? std::next(it) : placedCache.erase(it);
    if (objects.isEmpty() && !shownAny)
        return;
    if (slotsAllowed && sameObjects(objects))
        moveBySlots(objects);
    else
        readDocument(objects);
    shownAny = !objects.isEmpty();
    lastShown = objects.size();
}

bool DisFeed::sameObjects(const QVector<DisSceneObject>& objects) const {
    if (objects.size() != shown.size())
        return false;
    for (const DisSceneObject& object : objects) {
        const auto it = shown.constFind(object.id);
        if (it == shown.constEnd() || !it->object || !it->fields || it->type != object.type ||
            it->marking != object.marking || it->force != object.force ||
            it->disType != object.disType || it->scale[0] != object.scale[0] ||
            it->scale[1] != object.scale[1] || it->scale[2] != object.scale[2])
            return false;
    }
    return true;
}

void DisFeed::readDocument(const QVector<DisSceneObject>& objects) {
    QByteArray document = disScenarioDocument(kept, objects);
    QBuffer buffer(&document);
    buffer.open(QIODevice::ReadOnly);
    const bool read = scene->readScene(&buffer);
    if (read)
        ++documentsRead;
    else {
        ++documentsFailed;
        warn(QStringLiteral("stagehost: the scene did not read the DIS entities: %1")
                 .arg(scene->errorString()));
    }
    shown.clear();
    if (!read || !slotsAllowed)
        return;
    for (const DisSceneObject& object : objects) {
        Shown& entry = shown[object.id];
        entry.type = object.type;
        std::copy(object.scale, object.scale + 3, entry.scale);
        entry.marking = object.marking;
        entry.force = object.force;
        entry.disType = object.disType;
        std::copy(object.translation, object.translation + 3, entry.translation);
        entry.attitude[0] = object.heading;
        entry.attitude[1] = object.pitch;
        entry.attitude[2] = object.roll;
    }
    // The objects the document made, found once, for the slots of the frames that follow.
    for (QObject* child : scene->getQObject()->children()) {
        if (!child->inherits("ScenarioObject"))
            continue;
        QString id;
        QMetaObject::invokeMethod(child, "getScenarioObjectID", Qt::DirectConnection,
                                  Q_RETURN_ARG(QString, id));
        const auto it = shown.find(id);
        if (it == shown.end())
            continue;
        it->object = child;
        QMetaObject::invokeMethod(child, "getFieldValueList", Qt::DirectConnection,
                                  QGenericReturnArgument("QMap<QString,QString>*", &it->fields));
    }
}

void DisFeed::moveBySlots(const QVector<DisSceneObject>& objects) {
    QMetaMethod setTranslation;
    for (const DisSceneObject& object : objects) {
        Shown& entry = shown[object.id];
        if (float(object.translation[0]) != float(entry.translation[0]) ||
            float(object.translation[1]) != float(entry.translation[1]) ||
            float(object.translation[2]) != float(entry.translation[2])) {
            if (!setTranslation.isValid()) {
                const QMetaObject* meta = entry.object->metaObject();
                setTranslation =
                    meta->method(meta->indexOfMethod("setTranslation(float,float,float)"));
            }
            setTranslation.invoke(entry.object, Qt::DirectConnection,
                                  Q_ARG(float, float(object.translation[0])),
                                  Q_ARG(float, float(object.translation[1])),
                                  Q_ARG(float, float(object.translation[2])));
            std::copy(object.translation, object.translation + 3, entry.translation);
        }
        // The texts change when an angle does by more than the last of their nine digits can
        // tell: not for the millionths of a degree that the local level turns by as an entity
        // travels.
        const double angles[3] = {object.heading, object.pitch, object.roll};
        static const QString names[3] = {QStringLiteral("heading"), QStringLiteral("pitch"),
                                         QStringLiteral("roll")};
        for (int i = 0; i < 3; ++i) {
            if (std::fabs(angles[i] - entry.attitude[i]) < angleStep)
                continue;
            (*entry.fields)[names[i]] = QString::number(angles[i], 'g', 9);
            entry.attitude[i] = angles[i];
        }
    }
    ++slotFrameCount;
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
                           "%5, deactivated %6, turned away %7; scene documents %8, frames "
                           "moved by slots %9")
                .arg(table.size())
                .arg(lastShown)
                .arg(unmappedCount)
                .arg(offTileCount)
                .arg(timedOut)
                .arg(deactivatedCount)
                .arg(table.turnedAway())
                .arg(documentsRead)
                .arg(slotFrameCount)};
}
