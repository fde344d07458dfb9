// RecordingObject: a scenario object that records the calls it receives.
#include "recordingobject.h"

#include "testscene.h"

// Writes each call down before acting on it, as text in calls and as values in lists of their own,
// then leaves updates and draws to ScenarioObject. The order lists and the callbacks are optional
// and are skipped when unset.
RecordingObject::RecordingObject(Scene* scene) : ScenarioObject(scene) {}

RecordingObject::RecordingObject(TestScene* scene, const QString& id, QStringList* updateOrder)
    : ScenarioObject(scene), updateOrder(updateOrder) {
    setScenarioObjectID(id);
    scene->scenarioObjectList.insert(id, this);
}

RecordingObject::~RecordingObject() {
    if (whenDestroyed)
        whenDestroyed(*this);
}

void RecordingObject::update(double delta_time) {
    calls << QString("update %1").arg(delta_time);
    updates << delta_time;
    if (updateOrder)
        *updateOrder << getScenarioObjectID();
    ScenarioObject::update(delta_time);
}

void RecordingObject::draw(bool picking) {
    calls << QString("draw %1").arg(picking);
    if (drawOrder)
        drawOrder->emplace_back(getScenarioObjectID(), picking);
    if (whileDrawing)
        whileDrawing();
    ScenarioObject::draw(picking);
}

void RecordingObject::processCommand(QString command, QStringList parameter_list) {
    calls << QString("command %1 %2").arg(command, parameter_list.join('|'));
    // Keeps the parameters apart, which the joined text cannot: one parameter "1|2" and the two
    // parameters "1" and "2" read the same there.
    commands << std::make_pair(command, parameter_list);
}

std::array<float, 3> RecordingObject::vector(const std::string& name) const {
    // Any name other than "translation" and "scale" gives the velocity.
    const float* v = name == "translation" ? translation : name == "scale" ? scale : velocity;
    return {v[0], v[1], v[2]};
}
