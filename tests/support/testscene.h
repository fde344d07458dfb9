// TestScene: a scene whose protected state the tests read and set directly.
#ifndef TESTSCENE_H
#define TESTSCENE_H

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <QVector>
#include <array>
#include <functional>
#include <utility>
#include <vector>

#include "command.h"
#include "scene.h"

class RecordingObject;
class ScenarioObjectType;

// Opens the scene's input, view, wand, menu, selection, reading and lock fields. Its factory
// makes recording objects; each drawing of its menu is recorded, and a stand-in may take the
// drawing's place.
class TestScene : public Scene {
  public:
    using Scene::buttonReleased;
    using Scene::buttonState;
    using Scene::commandPosition;
    using Scene::lock;
    using Scene::pointedCommandNum;
    using Scene::pointedScenarioObject;
    using Scene::scenarioInfoList;
    using Scene::scenarioObject;
    using Scene::scenarioObjectList;
    using Scene::sceneDefinition;
    using Scene::selectedCommandNum;
    using Scene::selectedScenarioObject;
    using Scene::simulationMode;
    using Scene::terrain;
    using Scene::viewDirection;
    using Scene::viewPosition;
    using Scene::wandDirection;
    using Scene::wandMode;
    using Scene::wandPosition;

    // Makes a recording object and counts it in made.
    ScenarioObject* createSceneObject(QString object_type_name) override;
    // Records the call in menuCalls; onDrawCommand, when set, runs in place of the drawing.
    void drawCommand(bool selection_mode) override;

    // Presses and releases the button.
    void click(const QString& button);

    // The recording object listed under the identifier, null when there is none.
    RecordingObject* recording(const QString& id) const;
    // A plain object listed under key, placed and scaled. It records nothing, so that several
    // rendering threads may draw it at once.
    ScenarioObject* addPlain(const QString& key, std::array<float, 3> translation, float scale = 2);
    // Destroys every listed object.
    void clearObjects();
    // Adds a scene command to the definition, which releases it with the scene.
    Command* addSceneCommand(const QString& name, Command::TYPE type = Command::NO_PARAMETER);
    // A type with the given commands, for objects whose menu is tested; the definition
    // releases it with the scene.
    ScenarioObjectType* addType(const char* name,
                                const QVector<std::pair<QString, Command::TYPE>>& commands);
    // Stands the reader on the document's root start tag without reading it.
    void standOnRoot(const QByteArray& document);
    // Sets a three-part field such as viewPosition.
    static void set(float* field, std::array<float, 3> value);

    int made = 0;
    std::vector<bool> menuCalls;
    std::function<void()> onDrawCommand;

  private:
    QBuffer buffer;
};

#endif
