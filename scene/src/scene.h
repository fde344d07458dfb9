// Scene: the scene core's implementation of SceneInterface, shared by every stage plug-in.
//
// The implementation is split by concern: scene.cpp (construction, identity),
// scene_loading.cpp (definition and scenario reading), scene_drawing.cpp (context set-up
// and the frame), scene_navigation.cpp (input and the update step), scene_picking.cpp
// (pick pass and selection), scene_menu.cpp (command menu), scene_commands.cpp (command
// strings).
#ifndef SCENE_H
#define SCENE_H

#include <GL/gl.h>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QReadWriteLock>
#include <QString>
#include <QXmlStreamReader>
#include <mutex>
#include <utility>
#include <vector>

#include "regularfile.h"
#include "scenedefinition.h"
#include "sceneinterface.h"
#include "terrain.h"

class ScenarioObject;

namespace scenariotext {
class FieldSetter;
}

class Scene : public QObject, public SceneInterface {
    Q_OBJECT
    Q_INTERFACES(SceneInterface)

  public:
    enum WAND_MODE { SELECT_OBJECT = 0, SELECT_COMMAND = 1 };

    Scene();
    ~Scene() override;

    virtual QString getName() override;
    virtual QObject* getQObject() override;
    virtual void readSceneDefinition() override;
    virtual bool readScene(QIODevice* device) override;
    virtual QString errorString() const override;
    virtual ScenarioObject* createSceneObject(QString object_type_name) override;
    virtual void initializeScene() override;
    virtual void drawScene() override;
    virtual void drawCommand(bool selection_mode);
    virtual void setSimulationMode(bool simulation_mode) override;
    virtual void setKeyboardModifiers(Qt::KeyboardModifiers keyboard_modifiers) override;
    virtual void setKeyState(Qt::Key key, bool state) override;
    virtual void setButtonState(QString button, bool state) override;
    virtual void setWandPosition(float x, float y, float z) override;
    virtual void updateScene(double delta_time) override;
    virtual void moveViewPosition(float x, float y, float z) override;
    virtual void rotateViewDirection(float x, float y, float z) override;
    virtual void updatePointedScenarioObject() override;
    virtual ScenarioObject* getSelectedScenarioObject() override;
    virtual void processCommand(QString command_string) override;

    // Scenario reading.
    void readScenario();
    void readScenarioObject();
    // The object's fields from the elements inside it, set through fields.
    void readScenarioObjectFields(scenariotext::FieldSetter* fields);
    ScenarioObject* findScenarioObject(QString scenario_object_id);

    // Pointing and selection.
    GLboolean getGLBoolean(GLenum parameter);
    void setGLBoolean(GLenum parameter, GLboolean value);
    void updateSelectedScenarioObject();
    void updateDisplayState();

    // Command menu.
    void updateCommandPosition();
    void updateCommand();
    // True while the open menu belongs to an object that no longer exists.
    bool menuObjectGone() const;
    // Closes such a menu: the wand selects objects again and no entry is pointed at.
    void closeMenuOfGoneObject();

    // Copies the view and the wand for a frame or a pick pass, under inputMutex.
    void copyViewAndWand(float view_position[3], float view_direction[3], float wand_position[3]);

  signals:
    void sceneSelectionChanged();

  protected:
    // The parts of a frame that every scene's drawScene shares. beginFrame clears, pushes the
    // view transform and sets the light; drawObjectsWandAndMenu draws the objects, pops the
    // view and draws the wand ray and the open menu in eye coordinates.
    static void applyViewTransform(const float view_position[3], const float view_direction[3]);
    void beginFrame(const float view_position[3], const float view_direction[3]);
    void drawObjectsWandAndMenu(const float wand_position[3]);

    SceneDefinition sceneDefinition;
    QMap<QString, QString> scenarioInfoList;
    QMap<QString, ScenarioObject*> scenarioObjectList;
    // The scenario readings so far; each marks the objects it names with its number.
    quint64 readings = 0;
    QXmlStreamReader xml_reader;
    ScenarioObject* scenarioObject;
    Terrain terrain;
    QImage textureImage;
    QMap<void*, unsigned int> glTextureNumMap;
    float viewPosition[3];
    float viewDirection[3];
    Qt::KeyboardModifiers keyboardModifiers;
    QMap<Qt::Key, bool> keyState;
    QMap<QString, bool> buttonState;
    QMap<QString, bool> buttonReleased;
    float wandPosition[3];
    float wandDirection[3];
    float commandPosition[3];
    int pointedCommandNum;
    int selectedCommandNum;
    WAND_MODE wandMode;
    // Guarded: a scenario reading may destroy the object either one names, and the
    // guard then reads as null instead of leaving a dangling reference.
    QPointer<ScenarioObject> pointedScenarioObject;
    QPointer<ScenarioObject> selectedScenarioObject;
    // Whether the open menu was opened on a selected object (else it is the scene's).
    bool menuOfObject = false;
    bool simulationMode;
    QReadWriteLock lock;
    // Guards viewPosition, viewDirection and wandPosition between the input operations, which
    // the host calls on the update thread without the scene lock, and the frames and pick
    // passes that read them meanwhile on rendering threads.
    std::mutex inputMutex;

  private:
    // The pick pass's drawing and read-back; each returns the number read, 0 for nothing.
    // The full pass draws every object into the whole buffer. The pixel pass draws, into the
    // pixel read alone, only the objects that can cover it, and nothing when none can; its
    // answer is the same. The full pass runs while the scene's Qt property "fullPickPass" is
    // true, which only the tests set, to compare the two.
    unsigned int fullPickPass(const float view_position[3], const float view_direction[3],
                              const float wand_position[3]);
    unsigned int pixelPickPass(const float view_position[3], const float view_direction[3],
                               const float wand_position[3]);
    // The height map loaded last, whole, and its stamp then: a reading that names it unchanged
    // keeps the mesh instead of loading it again.
    QByteArray loadedTerrainName;
    regularfile::Stamp loadedTerrainStamp;
    // The pixel pass's objects with their numbers, kept to spare an allocation per pass.
    std::vector<std::pair<ScenarioObject*, unsigned int>> pickCandidates;
};

#endif
