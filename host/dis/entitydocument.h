// DisSceneObject: an entity as a scene object, and the scenario document of all of them.
#ifndef ENTITYDOCUMENT_H
#define ENTITYDOCUMENT_H

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include "dis/entitytable.h"

class DisPlacement;
class DisTypeMapping;

// Where an entity is and how it lies, as dead reckoning moves it.
struct DisPose {
    double translation[3] = {0, 0, 0};
    double heading = 0, pitch = 0, roll = 0;
    // Where (earth-centred) the angles were last worked out.
    double attitudeAt[3] = {0, 0, 0};
};

// What the scene is told of one entity.
struct DisSceneObject : DisPose {
    QString id;   // dis-<site>-<application>-<entity>
    QString type; // the object type, or empty for none
    float scale[3] = {1, 1, 1};
    QByteArray marking;
    int force = 0;
    QString disType;
};

// "dis-<site>-<application>-<entity>".
QString disObjectId(const DisEntityState& state);

// Why an entity is not shown.
enum class DisHidden { Shown, Unmapped, OffTile };

// The entity dead-reckoned seconds after its PDU, placed and typed. mapping may be null:
// every entity is then shown without a type.
DisHidden disSceneObject(const DisEntity& entity, double seconds, const DisPlacement& placement,
                         const DisTypeMapping* mapping, DisSceneObject* out);

// Only the place and the angles of an object that disSceneObject made, seconds after the
// entity's PDU (the same state): its texts stay.
DisHidden disMoveObject(const DisEntityState& state, double seconds, const DisPlacement& placement,
                        DisPose* out);

// A scenario document that keeps the objects named in kept as they are (an element without
// children) and sets the given objects, in order; every other object of the scene goes.
QByteArray disScenarioDocument(const QStringList& kept,
                               const QVector<const DisSceneObject*>& objects);

#endif
