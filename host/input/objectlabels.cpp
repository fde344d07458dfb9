// ObjectLabels: the objects' identifiers or fields, and their places seen from the viewer.
#include "input/objectlabels.h"

#include <QMetaObject>
#include <QObject>

#include "calls/viewedscene.h"
#include "rendering/frameloop.h"
#include "sceneinterface.h"

namespace {
// Calls a slot by name and returns its result. The type string must name the slot's return type as
// Qt registers it. If the call fails, the value-initialised result comes back: an empty string, 0
// or a null pointer.
template <typename T> T call(QObject* object, const char* slot, const char* type) {
    T value{};
    QMetaObject::invokeMethod(object, slot, Qt::DirectConnection,
                              QGenericReturnArgument(type, &value));
    return value;
}
} // namespace

QVector<ObjectSlots> readObjects(SceneInterface* scene) {
    QVector<ObjectSlots> objects;
    QObject* sceneObject = scene->getQObject();
    if (!sceneObject)
        return objects;
    // Direct children only, in the order Qt keeps them; ObjectSearch relies on this order for its
    // first match.
    for (QObject* child : sceneObject->children()) {
        if (!child->inherits("ScenarioObject"))
            continue;
        ObjectSlots object;
        object.object = child;
        object.id = call<QString>(child, "getScenarioObjectID", "QString");
        object.position[0] = call<float>(child, "getXTranslation", "float");
        object.position[1] = call<float>(child, "getYTranslation", "float");
        object.position[2] = call<float>(child, "getZTranslation", "float");
        // The map is copied out of the object, so the entry keeps its own fields; a null pointer
        // leaves them empty.
        if (auto* fields =
                call<QMap<QString, QString>*>(child, "getFieldValueList", "QMap<QString,QString>*"))
            object.fields = *fields;
        objects << object;
    }
    return objects;
}

ObjectLabels::ObjectLabels(SceneInterface* scene, const ViewedScene* view, FrameLoop* loop,
                           const QString& field)
    : scene(scene), view(view), loop(loop), field(field) {}

// Hands the labels over at once instead of waiting for the next update; hiding hands over an empty
// list.
void ObjectLabels::setShown(bool on) {
    shown = on;
    loop->setLabels(labels());
}

void ObjectLabels::afterUpdate() {
    loop->setLabels(labels());
}

QVector<OverlayLabel> ObjectLabels::labels() const {
    QVector<OverlayLabel> list;
    if (!shown)
        return list;
    for (const ObjectSlots& object : readObjects(scene)) {
        OverlayLabel label;
        // An object without the field named has no label.
        label.text = field.isEmpty() ? object.id : object.fields.value(field);
        // A missing field reads as an empty string, so an object lacking it and one with an empty
        // value are both skipped.
        if (label.text.isEmpty())
            continue;
        view->toEye(object.position, label.eye);
        list << label;
    }
    return list;
}
