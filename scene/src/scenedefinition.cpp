// SceneDefinition: access to its four collections.
#include "scenedefinition.h"

SceneDefinition::SceneDefinition() = default;

// Destroys the collections only: the objects they point to are shared with scenario objects
// and the command menu.
SceneDefinition::~SceneDefinition() = default;

QMap<QString, QString>* SceneDefinition::getSceneInfoList() { return &sceneInfoList; }
QVector<Command*>* SceneDefinition::getCommandVector() { return &commandVector; }
QMap<QString, ScenarioObjectType*>* SceneDefinition::getScenarioObjectTypeList() {
    return &scenarioObjectTypeList;
}
QMap<QString, EnvironmentFactor*>* SceneDefinition::getEnvironmentFactorList() {
    return &environmentFactorList;
}
void SceneDefinition::clearSceneInfoList() { sceneInfoList.clear(); }
void SceneDefinition::clearCommandVector() { commandVector.clear(); }
void SceneDefinition::clearScenarioObjectTypeList() { scenarioObjectTypeList.clear(); }
void SceneDefinition::clearEnvironmentFactorList() { environmentFactorList.clear(); }
