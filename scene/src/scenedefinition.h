// SceneDefinition: what a scene definition file declares for one scene.
#ifndef SCENEDEFINITION_H
#define SCENEDEFINITION_H

#include <QMap>
#include <QString>
#include <QVector>
#include <memory>
#include <vector>

class Command;
class EnvironmentFactor;
class ScenarioObjectType;

class SceneDefinition {
  public:
    SceneDefinition();
    ~SceneDefinition();
    SceneDefinition(const SceneDefinition&) = delete;
    SceneDefinition& operator=(const SceneDefinition&) = delete;

    QMap<QString, QString>* getSceneInfoList();
    QVector<Command*>* getCommandVector();
    QMap<QString, ScenarioObjectType*>* getScenarioObjectTypeList();
    QMap<QString, EnvironmentFactor*>* getEnvironmentFactorList();

    // The clear operations empty a collection; the objects it held are not destroyed.
    void clearSceneInfoList();
    void clearCommandVector();
    void clearScenarioObjectTypeList();
    void clearEnvironmentFactorList();

    // Hands an object over to the definition, which releases it when it is destroyed (its
    // scene has destroyed its objects by then, and the menu is gone with it). Objects only
    // put into the collections stay their maker's. Each object is adopted at most once.
    void adoptCommand(Command* command);
    void adoptScenarioObjectType(ScenarioObjectType* type);
    void adoptEnvironmentFactor(EnvironmentFactor* factor);

  private:
    QMap<QString, QString> sceneInfoList;
    QVector<Command*> commandVector;
    QMap<QString, ScenarioObjectType*> scenarioObjectTypeList;
    QMap<QString, EnvironmentFactor*> environmentFactorList;
    // Everything adopted, including objects that a later reading replaced or a clear dropped.
    std::vector<std::unique_ptr<Command>> adoptedCommands;
    std::vector<std::unique_ptr<ScenarioObjectType>> adoptedTypes;
    std::vector<std::unique_ptr<EnvironmentFactor>> adoptedFactors;
};

#endif
