// DisSceneObject: dead reckoning, placement and mapping of one entity, and the document.
#include "dis/entitydocument.h"

#include "dis/deadreckoning.h"
#include "dis/geodesy.h"
#include "dis/typemapping.h"

#include <algorithm>
#include <cmath>

namespace {

// How far (metres) an entity that does not turn may travel before its heading, pitch and
// roll are worked out again.
const double levelStep = 0.1;

// Nine significant digits: every float the scene keeps is written back exactly.
QByteArray number(double value) {
    return QByteArray::number(value, 'g', 9);
}

QByteArray escaped(const QString& text) {
    return text.toHtmlEscaped().toUtf8();
}

void element(QByteArray* out, const char* name, const QByteArray& text) {
    *out += '<';
    *out += name;
    *out += '>';
    *out += text;
    *out += "</";
    *out += name;
    *out += '>';
}

} // namespace

QString disObjectId(const DisEntityState& state) {
    return QStringLiteral("dis-%1-%2-%3").arg(state.site).arg(state.application).arg(state.entity);
}

DisHidden disSceneObject(const DisEntity& entity, double seconds, const DisPlacement& placement,
                         const DisTypeMapping* mapping, DisSceneObject* out) {
    const DisEntityState& state = entity.state;
    const DisTypeRule* rule = nullptr;
    if (mapping) {
        rule = mapping->find(state.type);
        if (!rule)
            return DisHidden::Unmapped;
    }
    // The texts first: an entity off the tile now may move onto it by slots later.
    out->id = entity.id.isEmpty() ? disObjectId(state) : entity.id;
    out->type = rule ? rule->objectType : QString();
    for (int i = 0; i < 3; ++i)
        out->scale[i] = rule && rule->hasScale ? rule->scale[i] : 1.0f;
    out->marking = state.marking;
    out->force = state.force;
    out->disType = entity.dottedType.isEmpty() ? state.type.dotted() : entity.dottedType;
    out->attitudeAt[0] = out->attitudeAt[1] = out->attitudeAt[2] = HUGE_VAL;
    return disMoveObject(state, seconds, placement, out);
}

DisHidden disMoveObject(const DisEntityState& state, double seconds, const DisPlacement& placement,
                        DisPose* out) {
    const DisReckoned now = deadReckon(state, seconds);
    if (!placement.place(now.location, out->translation))
        return DisHidden::OffTile;
    // Without a turn of its own, an entity's heading, pitch and roll change only as the local
    // level turns under it: by less than a millionth of a degree over 10 cm.
    const bool turns = state.algorithm == 3 || state.algorithm == 4 || state.algorithm == 7 ||
                       state.algorithm == 8;
    const double dx = now.location[0] - out->attitudeAt[0],
                 dy = now.location[1] - out->attitudeAt[1],
                 dz = now.location[2] - out->attitudeAt[2];
    if (turns || !(dx * dx + dy * dy + dz * dz < levelStep * levelStep)) {
        const DisAttitude attitude =
            DisPlacement::attitude(now.location, now.psi, now.theta, now.phi);
        out->heading = attitude.heading;
        out->pitch = attitude.pitch;
        out->roll = attitude.roll;
        std::copy(now.location, now.location + 3, out->attitudeAt);
    }
    return DisHidden::Shown;
}

QByteArray disScenarioDocument(const QStringList& kept,
                               const QVector<const DisSceneObject*>& objects) {
    QByteArray out;
    out.reserve(64 + kept.size() * 40 + objects.size() * 400);
    out += "<?xml version=\"1.0\"?>\n<scenario>\n";
    for (const QString& id : kept) {
        out += "<object object_id=\"";
        out += escaped(id);
        out += "\"/>\n";
    }
    for (const DisSceneObject* pointer : objects) {
        const DisSceneObject& object = *pointer;
        out += "<object object_id=\"";
        out += object.id.toLatin1();
        out += "\" object_type=\"";
        out += escaped(object.type);
        out += "\">";
        element(&out, "translation",
                number(float(object.translation[0])) + ':' + number(float(object.translation[1])) +
                    ':' + number(float(object.translation[2])));
        element(&out, "scale",
                number(object.scale[0]) + ':' + number(object.scale[1]) + ':' +
                    number(object.scale[2]));
        element(&out, "marking", escaped(QString::fromLatin1(object.marking)));
        element(&out, "force", QByteArray::number(object.force));
        element(&out, "dis_type", object.disType.toLatin1());
        element(&out, "heading", number(object.heading));
        element(&out, "pitch", number(object.pitch));
        element(&out, "roll", number(object.roll));
        out += "</object>\n";
    }
    out += "</scenario>\n";
    return out;
}
