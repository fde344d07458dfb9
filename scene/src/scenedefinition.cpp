// SceneDefinition: access to its four collections.
#include "scenedefinition.h"

#include "command.h"
#include "environmentfactor.h"
#include "scenarioobjecttype.h"

namespace {
// Null is ignored. From here the unique_ptr deletes the object, so a second adoption of the same
// pointer would delete it twice.
template <typename T> void adopt(std::vector<std::unique_ptr<T>>& owned, T* object) {
    if (object)
        owned.emplace_back(object);
}
} // namespace

// Constructor and destructor are defaulted here because destroying the unique_ptr members needs
// the complete types, which the header only declares.
SceneDefinition::SceneDefinition() = default;

// Releases the adopted objects only: what else the collections point to is its maker's.
SceneDefinition::~SceneDefinition() = default;

// Adoption settles ownership only; to appear in a menu the command must also be put into a command
// vector.
void SceneDefinition::adoptCommand(Command* command) {
    adopt(adoptedCommands, command);
}
void SceneDefinition::adoptScenarioObjectType(ScenarioObjectType* type) {
    adopt(adoptedTypes, type);
}
void SceneDefinition::adoptEnvironmentFactor(EnvironmentFactor* factor) {
    adopt(adoptedFactors, factor);
}

// This and the next three return pointers to members: changes through them alter the definition
// itself, and they are valid only while it lives.
QMap<QString, QString>* SceneDefinition::getSceneInfoList() {
    return &sceneInfoList;
}
QVector<Command*>* SceneDefinition::getCommandVector() {
    return &commandVector;
}
QMap<QString, ScenarioObjectType*>* SceneDefinition::getScenarioObjectTypeList() {
    return &scenarioObjectTypeList;
}
QMap<QString, EnvironmentFactor*>* SceneDefinition::getEnvironmentFactorList() {
    return &environmentFactorList;
}
void SceneDefinition::clearSceneInfoList() {
    sceneInfoList.clear();
}
void SceneDefinition::clearCommandVector() {
    commandVector.clear();
}
void SceneDefinition::clearScenarioObjectTypeList() {
    scenarioObjectTypeList.clear();
}
void SceneDefinition::clearEnvironmentFactorList() {
    environmentFactorList.clear();
}
