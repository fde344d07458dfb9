// SelectedObject: finding the selected object among the scene's children and calling its slots.
#include "input/selectedobject.h"

#include <QMetaObject>
#include <QObject>

#include "input/menucatalog.h"
#include "sceneinterface.h"

namespace {

// The interface hands out the selection as a scenario object, whose only base is QObject:
// the scene's child at the same address is that object, seen as a QObject.
QObject* asQObject(SceneInterface* scene, const void* selected) {
    for (QObject* child : scene->getQObject()->children())
        if (static_cast<const void*>(child) == selected && child->inherits("ScenarioObject"))
            return child;
    return nullptr;
}

template <typename T> T call(QObject* object, const char* slot, const char* type) {
    T value{};
    QMetaObject::invokeMethod(object, slot, Qt::DirectConnection,
                              QGenericReturnArgument(type, &value));
    return value;
}

} // namespace

SelectedObject SelectedObject::read(SceneInterface* scene, const MenuCatalog& catalog) {
    SelectedObject result;
    QObject* object = asQObject(scene, scene->getSelectedScenarioObject());
    if (!object)
        return result;
    result.selected = true;
    result.className = QString::fromLatin1(object->metaObject()->className());
    result.id = call<QString>(object, "getScenarioObjectID", "QString");
    result.typeName = catalog.objectType(result.id);
    result.typed = call<void*>(object, "getScenarioObjectType", "ScenarioObjectType*") != nullptr;
    result.position[0] = call<float>(object, "getXTranslation", "float");
    result.position[1] = call<float>(object, "getYTranslation", "float");
    result.position[2] = call<float>(object, "getZTranslation", "float");
    if (auto* fields =
            call<QMap<QString, QString>*>(object, "getFieldValueList", "QMap<QString,QString>*"))
        result.fields = *fields;
    return result;
}

QStringList SelectedObject::menu(const MenuCatalog& catalog) const {
    if (!selected)
        return catalog.sceneCommands();
    // An object whose type the scene did not find has no menu.
    return typed ? catalog.typeCommands(typeName) : QStringList();
}
