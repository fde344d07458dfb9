// DisFeed: the socket, the counts and warnings, and the document given to the scene.
#include "dis/disfeed.h"

#include <QBuffer>
#include <QMetaMethod>
#include <QMetaObject>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <algorithm>
#include <cmath>

#include "base/hostport.h"
#include "base/report.h"
#include "dis/entitydocument.h"
#include "input/menucatalog.h"
#include "input/overlaystatus.h"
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
struct DisFeed::Shown : DisFeed::Given {
    QString type;
    float scale[3];
    QByteArray marking;
    int force;
    QString disType;
};

DisFeed::DisFeed(const DisOptions& options, SceneInterface* scene, bool earthstage,
                 MenuCatalog* catalog, bool slotsAllowed)
    : options(options), scene(scene), earthstage(earthstage), catalog(catalog),
      slotsAllowed(slotsAllowed), limit(warningBurst, warningInterval), warn(reportErrorLine) {
    clock.start();
    now = [this] { return clock.elapsed(); };
}

DisFeed::~DisFeed() = default;

bool DisFeed::start(QString* error) {
    if (!options.disTypes.isEmpty()) {
        if (!mapping.load(options.disTypes, error))
            return false;
        mapped = true;
    }
    if (options.disOriginGiven)
        placement = std::make_unique<DisPlacement>(DisPlacement::local(
            options.disOrigin[0], options.disOrigin[1], options.disOrigin[2], options.disScale));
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
    if (options.disHost.isEmpty())
        return true; // datagrams come through take() only
    socket = std::make_unique<QUdpSocket>();
    const QHostAddress address(options.disHost);
    const bool group = address.isMulticast();
    const bool shared = group || address == QHostAddress::AnyIPv4 || address == QHostAddress::Any;
    // Several viewers on one machine may share a broadcast or multicast port.
    const bool bound =
        group ? socket->bind(QHostAddress::AnyIPv4, quint16(options.disPort),
                             QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)
              : socket->bind(address, quint16(options.disPort),
                             shared
                                 ? QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint
                                 : QAbstractSocket::DontShareAddress);
    if (!bound) {
        *error = QStringLiteral("cannot take DIS on udp %1: %2")
                     .arg(hostPort(options.disHost, options.disPort), socket->errorString());
        socket.reset();
        return false;
    }
    if (group && !socket->joinMulticastGroup(address)) {
        *error = QStringLiteral("cannot join the multicast group %1: %2")
                     .arg(options.disHost, socket->errorString());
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
    const QHostAddress address(options.disHost);
    return QStringLiteral("udp %1%2, exercise %3")
        .arg(hostPort(options.disHost, port()))
        .arg(address.isMulticast() ? QStringLiteral(" (multicast group joined)") : QString())
        .arg(options.disExercise);
}

void DisFeed::readPending() {
    while (socket && socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        if (!datagram.isValid())
            return;
        take(datagram.data(), hostPort(datagram.senderAddress().toString(), datagram.senderPort()));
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
    if (datagram.state.exercise != options.disExercise) {
        ++otherExerciseCount;
        return;
    }
    ++entityStateCount;
    switch (table.apply(datagram.state, now())) {
    case DisEntityTable::Removed:
        ++deactivatedCount;
        changed = true;
        restructured = true;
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
    QString line = prefixed(QStringLiteral("refused DIS datagram from %1: %2: %3")
                                .arg(sender, disRefusalName(datagram.reason), datagram.detail));
    if (held > 0)
        line += QStringLiteral(" (and %1 more refused since the last such line)").arg(held);
    warn(line);
}

void DisFeed::noteUnmapped(const DisEntityState& state) {
    const quint64 key = disTypeKey(state.type, 7);
    if (unmappedTypes.contains(key) || unmappedTypes.size() >= maxNamedTypes)
        return;
    unmappedTypes.insert(key);
    warn(prefixed(QStringLiteral("warning: DIS entity type %1 (first %2) matches no rule of %3 "
                                 "and there is no default: entities of that type are not shown")
                      .arg(state.type.dotted(), disObjectId(state), options.disTypes)));
}

void DisFeed::beforeUpdate() {
    readPending();
    const qint64 time = now();
    const int gone = table.expire(time, qint64(options.disTimeout * 1000));
    if (gone > 0) {
        timedOut += gone;
        changed = true;
        restructured = true;
    }
    if (time - rateMark >= 1000) {
        rate = double(receivedTotal - rateMarkCount) * 1000.0 / double(time - rateMark);
        rateMark = time;
        rateMarkCount = receivedTotal;
    }
    const bool heard = !fresh.isEmpty();
    if (movingListed && !restructured && takeFresh(time) && moveMovingOnly(time)) {
        if (heard || !movingList.empty())
            ++slotFrameCount;
        return;
    }
    putBack();
    bool moving = false;
    for (const DisEntity& entity : table.entities())
        if (moves(entity.state)) {
            moving = true;
            break;
        }
    if (!changed && !moving) {
        listMoving(); // none: the frames that follow skip this pass until something comes
        return;
    }
    changed = false;
    QVector<Placed*> objects;
    objects.reserve(table.size());
    int unmapped = 0, offTile = 0;
    for (auto it = table.entities().begin(); it != table.entities().end(); ++it) {
        const DisEntity& entity = *it;
        // An entity that neither moves nor was heard from since the last frame is where it was.
        const auto found = placedCache.find(it.key());
        const bool known = found != placedCache.end();
        Placed& cached = known ? found->second : placedCache[it.key()];
        const bool heard = !known || fresh.contains(it.key());
        const double seconds = double(time - entity.heard) / 1000.0;
        if (heard)
            cached.hidden = disSceneObject(entity, seconds, *placement, mapped ? &mapping : nullptr,
                                           &cached.object);
        else if (cached.hidden != DisHidden::Unmapped && moves(entity.state))
            cached.hidden = disMoveObject(entity.state, seconds, *placement, &cached.object);
        switch (cached.hidden) {
        case DisHidden::Shown:
            if (heard) {
                if (catalog && !typed.contains(cached.object.id)) {
                    catalog->setObjectType(cached.object.id, cached.object.type);
                    typed.insert(cached.object.id);
                }
                // Texts that slots do not set need a document.
                if (cached.shown && !sameTexts(*cached.shown, cached.object))
                    restructured = true;
            }
            // So does an object that the last document did not make: a new entity, or one
            // that came onto the tile (also when another left it and the count stays).
            if (!cached.shown)
                restructured = true;
            objects << &cached;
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
    if (placedCache.size() > 2 * size_t(table.size()) + 64)
        for (auto it = placedCache.begin(); it != placedCache.end();) {
            if (table.entities().contains(it->first)) {
                ++it;
                continue;
            }
            // The catalog forgets the types of entities gone, so that it does not grow either.
            if (typed.remove(it->second.object.id) && catalog)
                catalog->forgetObjectType(it->second.object.id);
            it = placedCache.erase(it);
        }
    if (objects.isEmpty() && !shownAny)
        return;
    if (slotsAllowed && !restructured && objects.size() == shown.size())
        moveBySlots(objects);
    else
        readDocument(objects);
    shownAny = !objects.isEmpty();
    lastShown = objects.size();
    listMoving();
}

void DisFeed::listMoving() {
    movingList.clear();
    for (auto& entry : placedCache)
        entry.second.movingAt = -1;
    if (!slotsAllowed || restructured)
        return;
    for (auto it = table.entities().begin(); it != table.entities().end(); ++it) {
        if (!moves(it->state))
            continue;
        Placed& placed = placedCache.at(it.key());
        if (placed.hidden == DisHidden::Unmapped)
            continue;
        if (placed.hidden == DisHidden::Shown && !placed.shown)
            return; // not made by the last document: the full pass gives it one
        Moving moving{it->state, it->heard, placed.hidden, placed.object, Given(), &placed};
        if (placed.shown)
            moving.given = *placed.shown;
        movingList.push_back(moving);
    }
    // In the order of the scene's objects in memory, so that the pass writes them one after
    // another (those off the tile, without one, last).
    const auto address = [](const Moving& moving) {
        return moving.given.object ? quintptr(moving.given.object) : ~quintptr(0);
    };
    std::sort(movingList.begin(), movingList.end(),
              [&](const Moving& a, const Moving& b) { return address(a) < address(b); });
    for (size_t i = 0; i < movingList.size(); ++i)
        movingList[i].placed->movingAt = int(i);
    movingListed = true;
}

void DisFeed::putBack() {
    if (movingListed)
        for (Moving& moving : movingList) {
            Placed& placed = *moving.placed;
            static_cast<DisPose&>(placed.object) = moving.pose;
            placed.hidden = moving.hidden;
            if (placed.shown)
                static_cast<Given&>(*placed.shown) = moving.given;
        }
    movingListed = false;
}

bool DisFeed::takeFresh(qint64 time) {
    if (fresh.isEmpty())
        return true;
    for (const quint64 key : fresh) {
        const auto entity = table.entities().constFind(key);
        const auto found = placedCache.find(key);
        if (entity == table.entities().cend() || found == placedCache.end())
            return false; // a new entity: it needs a document
        Placed& placed = found->second;
        Moving* moving = placed.movingAt >= 0 ? &movingList[size_t(placed.movingAt)] : nullptr;
        // Its texts, which the list does not keep, and its pose as the list has it.
        DisSceneObject object = placed.object;
        if (moving)
            static_cast<DisPose&>(object) = moving->pose;
        const DisHidden hidden = disSceneObject(*entity, double(time - entity->heard) / 1000.0,
                                                *placement, mapped ? &mapping : nullptr, &object);
        const DisHidden before = moving ? moving->hidden : placed.hidden;
        const bool listed = hidden != DisHidden::Unmapped && moves(entity->state);
        // Whatever a document must say, or a change of the list, is the full pass's.
        if (hidden != before || (moving != nullptr) != listed ||
            (hidden == DisHidden::Shown && !(placed.shown && sameTexts(*placed.shown, object))))
            return false;
        if (moving) {
            moving->state = entity->state;
            moving->heard = entity->heard;
            moving->pose = object;
        } else {
            placed.object = object;
            if (hidden == DisHidden::Shown)
                give(object, placed.shown); // standing still where its PDU put it
        }
    }
    fresh.clear();
    changed = false;
    return true;
}

bool DisFeed::moveMovingOnly(qint64 time) {
    for (Moving& moving : movingList) {
        const DisHidden hidden = disMoveObject(moving.state, double(time - moving.heard) / 1000.0,
                                               *placement, &moving.pose);
        if (hidden != moving.hidden) {
            moving.hidden = hidden;
            return false;
        }
        if (hidden == DisHidden::Shown)
            give(moving.pose, &moving.given);
    }
    return true;
}

bool DisFeed::sameTexts(const Shown& shown, const DisSceneObject& object) {
    return shown.object && shown.fields && shown.type == object.type &&
           shown.marking == object.marking && shown.force == object.force &&
           shown.disType == object.disType && shown.scale[0] == object.scale[0] &&
           shown.scale[1] == object.scale[1] && shown.scale[2] == object.scale[2];
}

void DisFeed::readDocument(const QVector<Placed*>& objects) {
    QVector<const DisSceneObject*> list;
    list.reserve(objects.size());
    for (const Placed* placed : objects)
        list << &placed->object;
    // In the scene's own order (by identifier), so that the objects it makes lie in memory as
    // its frames walk them.
    std::sort(list.begin(), list.end(),
              [](const DisSceneObject* a, const DisSceneObject* b) { return a->id < b->id; });
    QByteArray document = disScenarioDocument(kept, list);
    QBuffer buffer(&document);
    buffer.open(QIODevice::ReadOnly);
    const bool read = scene->readScene(&buffer);
    if (read)
        ++documentsRead;
    else {
        ++documentsFailed;
        warn(prefixed(QStringLiteral("the scene did not read the DIS entities: %1")
                          .arg(scene->errorString())));
    }
    shown.clear();
    for (auto& entry : placedCache)
        entry.second.shown = nullptr;
    restructured = !read || !slotsAllowed;
    if (restructured)
        return;
    for (const Placed* placed : objects) {
        const DisSceneObject& object = placed->object;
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
        if (setTranslationIndex < 0)
            setTranslationIndex =
                child->metaObject()->indexOfMethod("setTranslation(float,float,float)");
    }
    // The shown map is not changed again until the next document: its entries stay put.
    for (Placed* placed : objects) {
        Shown& entry = shown[placed->object.id];
        placed->shown = entry.object && entry.fields ? &entry : nullptr;
        if (!placed->shown)
            restructured = true;
    }
}

void DisFeed::moveBySlots(const QVector<Placed*>& objects) {
    for (Placed* placed : objects)
        give(placed->object, placed->shown);
    ++slotFrameCount;
}

void DisFeed::give(const DisPose& pose, Given* given) const {
    float xyz[3] = {float(pose.translation[0]), float(pose.translation[1]),
                    float(pose.translation[2])};
    if (xyz[0] != float(given->translation[0]) || xyz[1] != float(given->translation[1]) ||
        xyz[2] != float(given->translation[2])) {
        // The slot by its index, as a meta-call by name would end up calling it.
        void* arguments[4] = {nullptr, &xyz[0], &xyz[1], &xyz[2]};
        QMetaObject::metacall(given->object, QMetaObject::InvokeMetaMethod, setTranslationIndex,
                              arguments);
        std::copy(pose.translation, pose.translation + 3, given->translation);
    }
    // The texts change when an angle does by more than the last of their nine digits can
    // tell: not for the millionths of a degree that the local level turns by as an entity
    // travels.
    const double angles[3] = {pose.heading, pose.pitch, pose.roll};
    static const QString names[3] = {QStringLiteral("heading"), QStringLiteral("pitch"),
                                     QStringLiteral("roll")};
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(angles[i] - given->attitude[i]) < angleStep)
            continue;
        (*given->fields)[names[i]] = QString::number(angles[i], 'g', 9);
        given->attitude[i] = angles[i];
    }
}

void DisFeed::afterUpdate() {
    if (status)
        status->setFeedLine(overlayLine());
}

void DisFeed::sessionEnds() {
    readPending();
    reportLines(summary());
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
