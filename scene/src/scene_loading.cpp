// Scene: reading the scene definition and scenario documents.
#include "scene.h"

#include "scenarioobject.h"

void Scene::readSceneDefinition() {}
bool Scene::readScene(QIODevice*) { return false; }
QString Scene::errorString() const {
    // Before any document was given the reader stands nowhere: line 0, column 0.
    const bool started = xml_reader.device() != nullptr || xml_reader.hasError();
    return QObject::tr("%1\nLine %2, column %3")
        .arg(xml_reader.errorString())
        .arg(started ? xml_reader.lineNumber() : 0)
        .arg(started ? xml_reader.columnNumber() : 0);
}
ScenarioObject* Scene::createSceneObject(QString) { return new ScenarioObject(this); }
void Scene::readScenario() {}
void Scene::readScenarioObject() {}
ScenarioObject* Scene::findScenarioObject(QString) { return nullptr; }
