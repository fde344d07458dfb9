// DisFeed: a DIS exercise's Entity State PDUs over UDP, shown as the scene's objects.
#ifndef DISFEED_H
#define DISFEED_H

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/warninglimit.h"
#include "config/options.h"
#include "dis/entitydocument.h"
#include "dis/entitytable.h"
#include "dis/geodesy.h"
#include "dis/pduparser.h"
#include "dis/typemapping.h"
#include "rendering/framelistener.h"

class MenuCatalog;
class OverlayStatus;
class QUdpSocket;
class SceneInterface;

// Reads every datagram on its UDP port, refuses bad ones whole (counted by reason, warned of
// at a limited rate, naming the sender), keeps the entities of its exercise in a table, and
// right before each update shows every entity dead-reckoned to now, placed and typed. When
// entities come or go, or one changes its type, scale, marking or force, the scene reads one
// scenario document (its other objects named as they are); otherwise the entities' objects
// are moved through their slots (translation, and the heading, pitch and roll fields), which
// is several times faster. With slotsAllowed false (a cluster run, whose other processes
// hear only the scene's interface calls) every change goes by document. Nothing is done
// while nothing changed and nothing moves.
class DisFeed : public QObject, public FrameListener {
    Q_OBJECT

  public:
    // earthstage: without an origin, entities stand on earthstage's tile. catalog, when
    // given, learns each entity's object type, for the menus and a saved scenario.
    DisFeed(const DisOptions& options, SceneInterface* scene, bool earthstage,
            MenuCatalog* catalog = nullptr, bool slotsAllowed = true);
    ~DisFeed() override;

    // Reads the mapping, binds (and joins a multicast group) and notes the scene's own
    // objects, which stay. False with *error when it cannot.
    bool start(QString* error);
    int port() const;
    // Where it listens: "udp 127.0.0.1:3000, exercise 1".
    QString where() const;

    // Reads the datagrams waiting on the socket.
    void readPending();
    // Right before the scene's update: the entities as they are now.
    void beforeUpdate() override;
    // Right after it: the overlay's line.
    void afterUpdate() override;
    // The counts of the run, printed.
    void sessionEnds() override;
    // Where the overlay's line goes.
    void setOverlayStatus(OverlayStatus* status) { this->status = status; }
    // The datagram as if it had come from sender, at the feed's clock.
    void take(const QByteArray& datagram, const QString& sender);

    int entities() const { return table.size(); }
    int refused() const { return refusedTotal; }
    int refusedFor(DisRefusal reason) const { return refusedBy[int(reason)]; }
    int otherTypes() const { return otherTypeCount; }
    int otherExercises() const { return otherExerciseCount; }
    int entityStates() const { return entityStateCount; }
    int documents() const { return documentsRead; }
    // Frames whose entities were moved through the objects' slots.
    int slotFrames() const { return slotFrameCount; }
    // "DIS: <n> entities, <r> PDUs/s, <k> refused".
    QString overlayLine() const;
    // The counts of the run, one line each.
    QStringList summary() const;

    // Where the warnings go (one line each, prefixed, without a line end); standard error by
    // default.
    void setWarningSink(std::function<void(const QString&)> sink) { warn = std::move(sink); }
    // The clock in milliseconds (a steady one by default).
    void setClock(std::function<qint64()> clock) { now = std::move(clock); }

  private:
    // An object a document made, and what it was last given through its slots.
    struct Given {
        QObject* object = nullptr;
        QMap<QString, QString>* fields = nullptr;
        double translation[3];
        double attitude[3];
    };
    struct Shown;
    void refuse(const QString& sender, const DisDatagram& datagram);
    void noteUnmapped(const DisEntityState& state);
    struct Placed;
    // Whether the last document gave the object these types and texts.
    static bool sameTexts(const Shown& shown, const DisSceneObject& object);
    void readDocument(const QVector<Placed*>& objects);
    void moveBySlots(const QVector<Placed*>& objects);
    // The object given the pose through its slots, where it differs from what it was given.
    void give(const DisPose& pose, Given* given) const;
    // A frame in which only time passed: the moving entities moved through their slots in one
    // pass over movingList. False when one crossed the tile's edge: the full pass decides.
    bool moveMovingOnly(qint64 time);
    // The PDUs heard since the last frame taken into movingList; false when one needs the full
    // pass (a new entity, another type or text, one that starts or stops moving).
    bool takeFresh(qint64 time);
    void listMoving();
    // The poses and the given values that movingList moved on, back where the full pass
    // reads them.
    void putBack();

    const DisOptions& options;
    SceneInterface* scene;
    bool earthstage;
    MenuCatalog* catalog;
    OverlayStatus* status = nullptr;
    std::unique_ptr<QUdpSocket> socket;
    DisTypeMapping mapping;
    bool mapped = false;
    std::unique_ptr<DisPlacement> placement;
    DisEntityTable table;
    QStringList kept; // the scene's own objects, named in every document
    bool changed = false;
    bool shownAny = false;
    bool slotsAllowed;
    // Each entity's place and texts as last worked out, and the entities heard from since.
    struct Placed {
        DisHidden hidden = DisHidden::Shown;
        DisSceneObject object;
        Shown* shown = nullptr; // what the last document made of it, if anything
        int movingAt = -1;      // its place in movingList, or -1
    };
    std::unordered_map<quint64, Placed> placedCache; // nodes: places stay put as it grows
    QSet<quint64> fresh;
    // The moving entities that are mapped, with all a frame reads and writes of them, one
    // after another, and whether the list holds since the last full pass.
    struct Moving {
        DisEntityState state;
        qint64 heard;
        DisHidden hidden;
        DisPose pose;
        Given given;
        Placed* placed;
    };
    std::vector<Moving> movingList;
    bool movingListed = false;
    // What the last document said of each entity, and its object, by identifier.
    QHash<QString, Shown> shown;
    int slotFrameCount = 0;
    // Entities came or went, or changed what only a document sets, since the last document.
    bool restructured = true;
    int setTranslationIndex = -1;
    QSet<quint64> unmappedTypes;
    QSet<QString> typed; // entities whose type the catalog knows
    int receivedTotal = 0;
    int entityStateCount = 0;
    int otherTypeCount = 0;
    int otherExerciseCount = 0;
    int refusedTotal = 0;
    int refusedBy[int(DisRefusal::Count)] = {};
    int unmappedCount = 0;
    int offTileCount = 0;
    int timedOut = 0;
    int deactivatedCount = 0;
    int documentsRead = 0;
    int documentsFailed = 0;
    int lastShown = 0;
    // PDUs a second: the count at the last mark, and when that was.
    int rateMarkCount = 0;
    qint64 rateMark = 0;
    double rate = 0;
    WarningLimit limit;
    QElapsedTimer clock;
    std::function<qint64()> now;
    std::function<void(const QString&)> warn;
};

#endif
