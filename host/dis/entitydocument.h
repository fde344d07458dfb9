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

// What the scene is told of one entity.
struct DisSceneObject {
    QString id;   // dis-<site>-<application>-<entity>
    QString type; // the object type, or empty for none
    double translation[3] = {0, 0, 0};
    float scale[3] = {1, 1, 1};
    QByteArray marking;
    int force = 0;
    QString disType;
    double heading = 0, pitch = 0, roll = 0;
    // Where (earth-centred) the angles were last worked out.
    double attitudeAt[3] = {0, 0, 0};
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
DisHidden disMoveObject(const DisEntity& entity, double seconds, const DisPlacement& placement,
                        DisSceneObject* out);

// A scenario document that keeps the objects named in kept as they are (an element without
// children) and sets the given objects, in order; every other object of the scene goes.
QByteArray disScenarioDocument(const QStringList& kept,
                               const QVector<const DisSceneObject*>& objects);

#endif
