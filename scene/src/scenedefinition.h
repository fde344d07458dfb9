// SceneDefinition: what a scene definition file declares for one scene.
#ifndef SCENEDEFINITION_H
#define SCENEDEFINITION_H

#include <QMap>
#include <QString>
#include <QVector>

class Command;
class EnvironmentFactor;
class ScenarioObjectType;

class SceneDefinition {
public:
    SceneDefinition();
    ~SceneDefinition();

    QMap<QString, QString>* getSceneInfoList();
    QVector<Command*>* getCommandVector();
    QMap<QString, ScenarioObjectType*>* getScenarioObjectTypeList();
    QMap<QString, EnvironmentFactor*>* getEnvironmentFactorList();

    // The clear operations empty a collection; the objects it held are not destroyed.
    void clearSceneInfoList();
    void clearCommandVector();
    void clearScenarioObjectTypeList();
    void clearEnvironmentFactorList();

private:
    QMap<QString, QString> sceneInfoList;
    QVector<Command*> commandVector;
    QMap<QString, ScenarioObjectType*> scenarioObjectTypeList;
    QMap<QString, EnvironmentFactor*> environmentFactorList;
};

#endif
