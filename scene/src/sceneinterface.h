// SceneInterface: the abstract interface through which a host drives a scene plug-in.
//
// This header is shared with hosts. The declaration order, the signatures and the constness
// of the operations are part of the binary contract between host and plug-in.
#ifndef SCENEINTERFACE_H
#define SCENEINTERFACE_H

#include <QString>
#include <QtPlugin>

#include "sceneinterface_iid.h"

class QIODevice;
class QObject;
class ScenarioObject;

class SceneInterface {
  public:
    virtual ~SceneInterface() {}

    virtual QString getName() = 0;
    virtual QObject* getQObject() = 0;
    virtual void readSceneDefinition() = 0;
    virtual bool readScene(QIODevice* device) = 0;
    virtual QString errorString() const = 0;
    virtual ScenarioObject* createSceneObject(QString object_type_name) = 0;
    virtual void initializeScene() = 0;
    virtual void drawScene() = 0;
    virtual void setSimulationMode(bool simulation_mode) = 0;
    virtual void setKeyboardModifiers(Qt::KeyboardModifiers keyboard_modifiers) = 0;
    virtual void setKeyState(Qt::Key key, bool state) = 0;
    virtual void setButtonState(QString button, bool state) = 0;
    virtual void updateScene(double delta_time) = 0;
    virtual void moveViewPosition(float x, float y, float z) = 0;
    virtual void rotateViewDirection(float x, float y, float z) = 0;
    virtual void setWandPosition(float x, float y, float z) = 0;
    virtual void updatePointedScenarioObject() = 0;
    virtual ScenarioObject* getSelectedScenarioObject() = 0;
    virtual void processCommand(QString command_string) = 0;
};

Q_DECLARE_INTERFACE(SceneInterface, SceneInterface_iid)

#endif
