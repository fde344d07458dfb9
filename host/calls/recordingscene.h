// RecordingScene: a scene that passes every call on to another and records the ones that change it.
#ifndef RECORDINGSCENE_H
#define RECORDINGSCENE_H

#include <QMutex>

#include "calls/scenecalls.h"
#include "sceneinterface.h"

// The head node drives its scene through this, so that a frame's calls can be sent to the
// other nodes and made there in the same order. Drawing and set-up calls are passed on
// unrecorded: each node makes those in its own contexts.
class RecordingScene : public SceneInterface {
  public:
    explicit RecordingScene(SceneInterface* scene) : scene(scene) {}

    // While paused, calls are passed on unrecorded: for what every node does itself, such as
    // reading the scenario file that all of them hold alike.
    void setPaused(bool paused) { this->paused = paused; }
    // The calls recorded since the last take, which starts a new log.
    SceneCallLog take();
    // With frames kept, every call recorded also goes to a second log that takeFrame empties:
    // a recorder's whole frame, whatever other takers (the cluster) take meanwhile.
    void setKeepFrames(bool keep);
    SceneCallLog takeFrame();
    // A value of the host's own that every node needs, recorded in its place among the calls.
    void recordHost(const QString& name, const double value[3]);
    void recordHost(const QString& name, const QByteArray& data);

    QString getName() override { return scene->getName(); }
    QObject* getQObject() override { return scene->getQObject(); }
    void readSceneDefinition() override { scene->readSceneDefinition(); }
    bool readScene(QIODevice* device) override;
    QString errorString() const override { return scene->errorString(); }
    ScenarioObject* createSceneObject(QString object_type_name) override {
        return scene->createSceneObject(object_type_name);
    }
    void initializeScene() override { scene->initializeScene(); }
    void drawScene() override { scene->drawScene(); }
    void setSimulationMode(bool simulation_mode) override;
    void setKeyboardModifiers(Qt::KeyboardModifiers keyboard_modifiers) override;
    void setKeyState(Qt::Key key, bool state) override;
    void setButtonState(QString button, bool state) override;
    void updateScene(double delta_time) override;
    void moveViewPosition(float x, float y, float z) override;
    void rotateViewDirection(float x, float y, float z) override;
    void setWandPosition(float x, float y, float z) override;
    // Called on the wand context's rendering thread while the update thread waits.
    void updatePointedScenarioObject() override;
    ScenarioObject* getSelectedScenarioObject() override {
        return scene->getSelectedScenarioObject();
    }
    void processCommand(QString command_string) override;

  private:
    void record(const SceneCall& call);

    SceneInterface* scene;
    QMutex mutex; // the pick pass records from a rendering thread
    SceneCallLog log;
    SceneCallLog frameLog;
    bool keepFrames = false;
    bool paused = false;
};

#endif
