// DisSceneObject: dead reckoning, placement and mapping of one entity, and the document.
#include "dis/entitydocument.h"

#include "dis/deadreckoning.h"
#include "dis/geodesy.h"
#include "dis/typemapping.h"

namespace {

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
    const DisReckoned now = deadReckon(state, seconds);
    if (!placement.place(now.location, out->translation))
        return DisHidden::OffTile;
    const DisAttitude attitude = DisPlacement::attitude(now.location, now.psi, now.theta, now.phi);
    out->id = entity.id.isEmpty() ? disObjectId(state) : entity.id;
    out->type = rule ? rule->objectType : QString();
    for (int i = 0; i < 3; ++i)
        out->scale[i] = rule && rule->hasScale ? rule->scale[i] : 1.0f;
    out->marking = state.marking;
    out->force = state.force;
    out->disType = entity.dottedType.isEmpty() ? state.type.dotted() : entity.dottedType;
    out->heading = attitude.heading;
    out->pitch = attitude.pitch;
    out->roll = attitude.roll;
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
