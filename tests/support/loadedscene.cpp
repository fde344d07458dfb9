// LoadedScene: a built plug-in's root scene as the host holds it.
#include "loadedscene.h"

#include "fixtures.h"
#include "hostcalls.h"
#include "sceneinterface.h"

namespace {
// Holds a plug-in's root scene and finds its scenario objects among the scene's Qt children,
// asking each for its identifier through its slot. A load must have succeeded before create,
// objects or object is called, since they go through the scene pointer.
bool isScenarioObject(const QObject* child) {
    return qstrcmp(child->metaObject()->className(), "ScenarioObject") == 0;
}
} // namespace

LoadedScene::LoadedScene(const QString& name) {
    load(name);
}

LoadedScene::~LoadedScene() {
    if (scene)
        delete scene->getQObject();
}

bool LoadedScene::load(const QString& name) {
    scene = loadPluginScene(loader, name);
    return scene != nullptr;
}

QObject* LoadedScene::create() {
    return scene->createSceneObject("anything");
}

QMap<QString, QObject*> LoadedScene::objects() const {
    // If two children share an identifier, the later one replaces the earlier here, whereas object
    // returns the first.
    QMap<QString, QObject*> found;
    for (QObject* child : scene->getQObject()->children())
        if (isScenarioObject(child))
            found.insert(hostcall::idOf(child), child);
    return found;
}

QObject* LoadedScene::object(const QString& id) const {
    for (QObject* child : scene->getQObject()->children())
        if (isScenarioObject(child) && hostcall::idOf(child) == id)
            return child;
    return nullptr;
}
