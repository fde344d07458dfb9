// ViewedScene: a scene that passes every call on and follows the view that the calls make.
#ifndef VIEWEDSCENE_H
#define VIEWEDSCENE_H

#include <QMap>

#include "sceneinterface.h"

// The scene keeps its view to itself; the host's labels and its search need it. This follows
// it call by call as the scene makes it: the host's moves and turns, and in each update the
// held arrow keys (Ctrl turns, Shift rises and sinks) and the reset key R. Every node wraps
// its plug-in in one, so a node that replays the calls follows the same view.
class ViewedScene : public SceneInterface {
  public:
    explicit ViewedScene(SceneInterface* scene) : scene(scene) {}

    // The view's position in scene coordinates and its pitch, heading and roll in degrees.
    const float* viewPosition() const { return position; }
    const float* viewDirection() const { return direction; }
    // A point of scene coordinates in the viewer's eye coordinates, as the scene draws it.
    void toEye(const float scenePoint[3], double eye[3]) const;

    QString getName() override { return scene->getName(); }
    QObject* getQObject() override { return scene->getQObject(); }
    void readSceneDefinition() override { scene->readSceneDefinition(); }
    bool readScene(QIODevice* device) override { return scene->readScene(device); }
    QString errorString() const override { return scene->errorString(); }
    ScenarioObject* createSceneObject(QString object_type_name) override {
        return scene->createSceneObject(object_type_name);
    }
    void initializeScene() override { scene->initializeScene(); }
    void drawScene() override { scene->drawScene(); }
    void setSimulationMode(bool simulation_mode) override {
        scene->setSimulationMode(simulation_mode);
    }
    void setKeyboardModifiers(Qt::KeyboardModifiers keyboard_modifiers) override;
    void setKeyState(Qt::Key key, bool state) override;
    void setButtonState(QString button, bool state) override {
        scene->setButtonState(button, state);
    }
    void updateScene(double delta_time) override;
    void moveViewPosition(float x, float y, float z) override;
    void rotateViewDirection(float x, float y, float z) override;
    void setWandPosition(float x, float y, float z) override { scene->setWandPosition(x, y, z); }
    void updatePointedScenarioObject() override { scene->updatePointedScenarioObject(); }
    ScenarioObject* getSelectedScenarioObject() override {
        return scene->getSelectedScenarioObject();
    }
    void processCommand(QString command_string) override { scene->processCommand(command_string); }

  private:
    void move(float x, float y, float z);
    void turn(float x, float y, float z);

    SceneInterface* scene;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QMap<int, bool> keys;
    float position[3] = {0, 0, 0};
    float direction[3] = {0, 0, 0};
};

#endif
