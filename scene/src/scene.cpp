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

Scene::~Scene() = default;

QString Scene::getName() { return QStringLiteral("basicstage"); }

QObject* Scene::getQObject() { return this; }
