// DisEntityTable: the entities heard from, each with its last state and when it came.
#ifndef ENTITYTABLE_H
#define ENTITYTABLE_H

#include <QHash>
#include <limits>

#include "dis/pduparser.h"

// One entity: its last Entity State PDU and the time it arrived (milliseconds of a steady
// clock), from which it is dead-reckoned.
struct DisEntity {
    DisEntityState state;
    qint64 heard = 0;
    // Its texts, made once: "dis-<site>-<application>-<entity>" and the dotted type.
    QString id;
    QString dottedType;
};

// Entities by identifier. A PDU replaces the entity's state whole; a deactivated one removes
// it; an entity not heard from for the timeout goes. The table holds at most a fixed number
// of entities: PDUs of further new ones are turned away and counted.
class DisEntityTable {
  public:
    enum Applied { Added, Updated, Removed, Ignored, Full };

    explicit DisEntityTable(int maxEntities = 100000) : maxEntities(maxEntities) {}

    Applied apply(const DisEntityState& state, qint64 now);
    // Removes the entities last heard more than timeout milliseconds before now; returns how
    // many went.
    int expire(qint64 now, qint64 timeout);

    const QHash<quint64, DisEntity>& entities() const { return table; }
    int size() const { return table.size(); }
    int turnedAway() const { return full; }

  private:
    int maxEntities;
    QHash<quint64, DisEntity> table;
    // No entity arrived before this (the earliest arrival at the last scan, or since): until
    // the timeout has passed from it, nothing can have gone and no scan is needed.
    qint64 earliest = std::numeric_limits<qint64>::max();
    int full = 0;
};

#endif
