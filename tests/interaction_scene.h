// Test-only scene and object classes that open the scene's interaction state to the tests.
#ifndef INTERACTION_SCENE_H
#define INTERACTION_SCENE_H

#include <QStringList>
#include <utility>

#include "command.h"
#include "scenarioobject.h"
#include "scenarioobjecttype.h"
#include "scene.h"

// A scene whose input, view, menu and selection fields the tests read and set directly.
class InteractionScene : public Scene {
  public:
    using Scene::buttonReleased;
    using Scene::buttonState;
    using Scene::commandPosition;
    using Scene::pointedCommandNum;
    using Scene::pointedScenarioObject;
    using Scene::scenarioObjectList;
    using Scene::sceneDefinition;
    using Scene::selectedCommandNum;
    using Scene::selectedScenarioObject;
    using Scene::simulationMode;
    using Scene::viewDirection;
    using Scene::viewPosition;
    using Scene::wandMode;
    using Scene::wandPosition;

    // Adds a scene command to the definition, which releases it with the scene.
    Command* addSceneCommand(const QString& name, Command::TYPE type = Command::NO_PARAMETER) {
        Command* command = new Command;
        command->setName(name);
        command->setType(type);
        sceneDefinition.adoptCommand(command);
        sceneDefinition.getCommandVector()->append(command);
        return command;
    }
};

// An object that records the commands and updates it receives.
class RecordingObject : public ScenarioObject {
  public:
    RecordingObject(InteractionScene* scene, const QString& id, QStringList* log = nullptr)
        : ScenarioObject(scene), log(log) {
        setScenarioObjectID(id);
        scene->scenarioObjectList.insert(id, this);
    }
    void processCommand(QString command, QStringList parameter_list) override {
        commands << std::make_pair(command, parameter_list);
    }
    void update(double delta_time) override {
        updates << delta_time;
        if (log)
            *log << getScenarioObjectID();
    }
    QVector<std::pair<QString, QStringList>> commands;
    QVector<double> updates;
    QStringList* log;
};

// A type with the given commands, for objects whose menu is tested; the scene's definition
// releases it with the scene.
inline ScenarioObjectType* makeType(InteractionScene& scene, const char* name,
                                    const QVector<std::pair<QString, Command::TYPE>>& commands) {
    ScenarioObjectType* type = new ScenarioObjectType;
    scene.sceneDefinition.adoptScenarioObjectType(type);
    type->setName(name);
    for (const auto& entry : commands) {
        Command* command = new Command;
        scene.sceneDefinition.adoptCommand(command);
        command->setName(entry.first);
        command->setType(entry.second);
        type->getCommandVector()->append(command);
    }
    return type;
}

#endif
