// RecordingScene: passing calls on to the scene and recording those that change it.
#include "calls/recordingscene.h"

#include <QBuffer>
#include <QIODevice>
#include <QMutexLocker>

// Turns each call that changes the scene into a SceneCall, appends it through record() to one or
// two logs, and passes it on to the wrapped scene. Most calls are recorded before the scene runs
// them; readScene() is recorded afterwards, because its result is part of the record. Host values
// are only recorded. The logs share one mutex, and each take copies and empties its log under a
// single lock, so that no call is lost or taken twice.
SceneCallLog RecordingScene::take() {
    QMutexLocker lock(&mutex);
    SceneCallLog taken = log;
    log.clear();
    return taken;
}

// Switching either way empties the frame log, so that keeping starts with no calls left from an
// earlier time.
void RecordingScene::setKeepFrames(bool keep) {
    QMutexLocker lock(&mutex);
    keepFrames = keep;
    frameLog.clear();
}

SceneCallLog RecordingScene::takeFrame() {
    QMutexLocker lock(&mutex);
    SceneCallLog taken = frameLog;
    frameLog.clear();
    return taken;
}

// The one way into both logs. The lock is released on return, before the caller passes the call
// on, so it is not held while the scene runs.
void RecordingScene::record(const SceneCall& call) {
    QMutexLocker lock(&mutex);
    // A paused call goes into neither log, though the caller still passes it on to the scene.
    if (paused)
        return;
    log.append(call);
    if (keepFrames)
        frameLog.append(call);
}

void RecordingScene::recordHost(const QString& name, const double value[3]) {
    SceneCall call;
    call.kind = SceneCall::Host;
    call.text = name;
    for (int i = 0; i < 3; ++i)
        call.value[i] = value[i];
    record(call);
}

// Same kind as the overload with three numbers, but the payload is in data and value stays at
// zero.
void RecordingScene::recordHost(const QString& name, const QByteArray& data) {
    SceneCall call;
    call.kind = SceneCall::Host;
    call.text = name;
    call.data = data;
    record(call);
}

bool RecordingScene::readScene(QIODevice* device) {
    // The document is read whole first, so that the same bytes can be sent on.
    SceneCall call;
    call.kind = SceneCall::ReadScene;
    // This uses up the device, so the scene reads from a buffer over the same bytes instead.
    call.data = device->readAll();
    QByteArray document = call.data;
    QBuffer buffer(&document);
    buffer.open(QIODevice::ReadOnly);
    // The result goes into the record, so that a replay can compare its own reading with it.
    call.state = scene->readScene(&buffer);
    record(call);
    return call.state;
}

void RecordingScene::setSimulationMode(bool simulation_mode) {
    SceneCall call;
    call.kind = SceneCall::SimulationMode;
    call.state = simulation_mode;
    record(call);
    scene->setSimulationMode(simulation_mode);
}

void RecordingScene::setKeyboardModifiers(Qt::KeyboardModifiers keyboard_modifiers) {
    SceneCall call;
    call.kind = SceneCall::Modifiers;
    call.flag = qint32(keyboard_modifiers);
    record(call);
    scene->setKeyboardModifiers(keyboard_modifiers);
}

void RecordingScene::setKeyState(Qt::Key key, bool state) {
    SceneCall call;
    call.kind = SceneCall::Key;
    call.flag = qint32(key);
    call.state = state;
    record(call);
    scene->setKeyState(key, state);
}

void RecordingScene::setButtonState(QString button, bool state) {
    SceneCall call;
    call.kind = SceneCall::Button;
    call.text = button;
    call.state = state;
    record(call);
    scene->setButtonState(button, state);
}

void RecordingScene::updateScene(double delta_time) {
    SceneCall call;
    call.kind = SceneCall::Update;
    call.value[0] = delta_time;
    record(call);
    scene->updateScene(delta_time);
}

namespace {
// Widening float to double is exact, so the replay gets the same floats back when it narrows them.
SceneCall vectorCall(SceneCall::Kind kind, float x, float y, float z) {
    SceneCall call;
    call.kind = kind;
    call.value[0] = x;
    call.value[1] = y;
    call.value[2] = z;
    return call;
}
} // namespace

void RecordingScene::moveViewPosition(float x, float y, float z) {
    record(vectorCall(SceneCall::Move, x, y, z));
    scene->moveViewPosition(x, y, z);
}

void RecordingScene::rotateViewDirection(float x, float y, float z) {
    record(vectorCall(SceneCall::Rotate, x, y, z));
    scene->rotateViewDirection(x, y, z);
}

void RecordingScene::setWandPosition(float x, float y, float z) {
    record(vectorCall(SceneCall::Wand, x, y, z));
    scene->setWandPosition(x, y, z);
}

// Carries no values: the record only marks the place of the pick among the other calls.
void RecordingScene::updatePointedScenarioObject() {
    SceneCall call;
    call.kind = SceneCall::Pick;
    record(call);
    scene->updatePointedScenarioObject();
}

void RecordingScene::processCommand(QString command_string) {
    SceneCall call;
    call.kind = SceneCall::Command;
    call.text = command_string;
    record(call);
    scene->processCommand(command_string);
}
