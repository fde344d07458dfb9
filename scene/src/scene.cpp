// Scene: construction, destruction and identity.
#include "scene.h"

#include "logging.h"
#include "scenarioobject.h"

Scene::Scene()
    : QObject(nullptr), scenarioObject(nullptr), viewPosition{0, 0, 0}, viewDirection{0, 0, 0},
      keyboardModifiers(Qt::NoModifier), wandPosition{0, 0, 0}, wandDirection{0, 0, 0},
      commandPosition{0, 0, 0}, pointedCommandNum(-1), selectedCommandNum(-1),
      wandMode(SELECT_OBJECT), simulationMode(false), lock(QReadWriteLock::NonRecursive) {
    SCENE_DEBUG() << "Scene::Scene()";
}

// The objects go first: they refer to the definition's types, which the definition releases
// as it is destroyed after this body.
Scene::~Scene() {
    scenarioObjectList.clear();
    pointedScenarioObject = nullptr;
    selectedScenarioObject = nullptr;
    scenarioObject = nullptr;
    qDeleteAll(findChildren<ScenarioObject*>(QString(), Qt::FindDirectChildrenOnly));
}

QString Scene::getName() {
    return QStringLiteral("basicstage");
}

QObject* Scene::getQObject() {
    return this;
}
