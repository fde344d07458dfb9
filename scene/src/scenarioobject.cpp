// ScenarioObject: state, motion and commands.
#include "scenarioobject.h"

#include <lib3ds/file.h>

#include <cstdio>

#include "floatrange.h"
#include "logging.h"
#include "scene.h"

// The scene is also the QObject parent, so it deletes this object along with its other children.
// The object starts at rest at the origin, with a bounding box of edge 1 centred on it.
ScenarioObject::ScenarioObject(Scene* scene)
    : QObject(scene), scene(scene),
      scenarioObjectType(nullptr), translation{0, 0, 0}, scale{1, 1, 1}, velocity{0, 0, 0},
      boundingBox{{-0.5f, 0.5f}, {-0.5f, 0.5f}, {-0.5f, 0.5f}}, displayState(APPEAR),
      lib3dsFile(nullptr) {}

// A loaded model dies with its object; nothing else refers to it.
ScenarioObject::~ScenarioObject() {
    if (lib3dsFile)
        lib3ds_file_free(lib3dsFile);
}

void ScenarioObject::setScenarioObjectID(QString scenario_object_id) {
    scenarioObjectId = scenario_object_id;
}
QString ScenarioObject::getScenarioObjectID() {
    return scenarioObjectId;
}
void ScenarioObject::setDisplayState(DISPLAY_STATE disyplay_state) {
    displayState = disyplay_state;
}
ScenarioObject::DISPLAY_STATE ScenarioObject::getDisplayState() {
    return displayState;
}
// Takes over the identity, type and field values only; position, scale, velocity, display state
// and model stay this object's own. Copying from itself must stop at the check, since clearing the
// list below would empty the source too.
void ScenarioObject::copyScenarioObject(ScenarioObject* copy_scenario_object) {
    if (!copy_scenario_object || copy_scenario_object == this)
        return;
    scenarioObjectId = copy_scenario_object->scenarioObjectId;
    scenarioObjectType = copy_scenario_object->scenarioObjectType;
    fieldValueList.clear();
    const QMap<QString, QString>& other = copy_scenario_object->fieldValueList;
    // Inserting entry by entry gives this map its own data from the start, where assigning a QMap
    // would share it until one side writes.
    for (auto it = other.constBegin(); it != other.constEnd(); ++it)
        fieldValueList.insert(it.key(), it.value());
}
// Only the pointer is kept, and the destructor does not delete it, so the type has to outlive its
// use here.
void ScenarioObject::setScenarioObjectType(ScenarioObjectType* scenario_object_type) {
    scenarioObjectType = scenario_object_type;
}
ScenarioObjectType* ScenarioObject::getScenarioObjectType() {
    return scenarioObjectType;
}
// Points at the member itself: the caller's edits take effect in this object, and the pointer is
// good only as long as the object lives.
QMap<QString, QString>* ScenarioObject::getFieldValueList() {
    return &fieldValueList;
}
void ScenarioObject::setTranslation(float x_translation, float y_translation, float z_translation) {
    translation[0] = x_translation, translation[1] = y_translation, translation[2] = z_translation;
}
float ScenarioObject::getXTranslation() {
    return translation[0];
}
float ScenarioObject::getYTranslation() {
    return translation[1];
}
float ScenarioObject::getZTranslation() {
    return translation[2];
}
void ScenarioObject::setScale(float x_scale, float y_scale, float z_scale) {
    scale[0] = x_scale, scale[1] = y_scale, scale[2] = z_scale;
}
void ScenarioObject::setVelocity(float x_velocity, float y_velocity, float z_velocity) {
    velocity[0] = x_velocity, velocity[1] = y_velocity, velocity[2] = z_velocity;
}

// Each axis is summed in double and rounded to float once, at the end. With velocity -10 and
// delta_time 0.5 an object at z = 0 moves to z = -5.
void ScenarioObject::update(double delta_time) {
    for (int i = 0; i < 3; ++i)
        translation[i] = narrowToFloat(static_cast<double>(translation[i]) +
                                       static_cast<double>(velocity[i]) * delta_time);
}

// The parameter list is accepted for every command and not looked at.
void ScenarioObject::processCommand(QString command, QStringList) {
    std::fprintf(stderr, "Unit::command()\n");
    std::fprintf(stderr, "command: %s\n", command.toLocal8Bit().constData());
    if (command == QLatin1String("forward")) {
        // Replaces the velocity instead of adding to it, so repeating the command does not speed
        // the object up. The position changes only with the next update(). A command other than
        // "forward" is printed and has no further effect.
        setVelocity(0, 0, -10);
        SCENE_DEBUG() << "forward: unit_id = " << scenarioObjectId;
    }
}
