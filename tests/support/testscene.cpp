// TestScene: a scene whose protected state the tests read and set directly.
#include "testscene.h"

#include "recordingobject.h"
#include "scenarioobjecttype.h"

// Builds scene content straight from code instead of from a scenario or definition file. Objects
// are entered in scenarioObjectList under their key, while commands and types are adopted by
// sceneDefinition and commands are also appended to the vector that lists them. Objects from the
// factory are counted but not listed here.
ScenarioObject* TestScene::createSceneObject(QString) {
    ++made;
    return new RecordingObject(this);
}

void TestScene::drawCommand(bool selection_mode) {
    menuCalls.push_back(selection_mode);
    if (onDrawCommand)
        onDrawCommand();
    else
        Scene::drawCommand(selection_mode);
}

void TestScene::click(const QString& button) {
    setButtonState(button, true);
    setButtonState(button, false);
}

RecordingObject* TestScene::recording(const QString& id) const {
    // An identifier that is not listed gives null, and so does one that belongs to a plain object,
    // because the cast fails.
    return dynamic_cast<RecordingObject*>(scenarioObjectList.value(id));
}

ScenarioObject* TestScene::addPlain(const QString& key, std::array<float, 3> translation,
                                    float scale) {
    auto* object = new ScenarioObject(this);
    object->setScenarioObjectID(key);
    object->setTranslation(translation[0], translation[1], translation[2]);
    object->setScale(scale, scale, scale);
    scenarioObjectList.insert(key, object);
    return object;
}

void TestScene::clearObjects() {
    qDeleteAll(scenarioObjectList);
    // qDeleteAll leaves the deleted pointers in the container, so they must be dropped here.
    scenarioObjectList.clear();
}

Command* TestScene::addSceneCommand(const QString& name, Command::TYPE type) {
    Command* command = new Command;
    command->setName(name);
    command->setType(type);
    sceneDefinition.adoptCommand(command);
    sceneDefinition.getCommandVector()->append(command);
    return command;
}

ScenarioObjectType* TestScene::addType(const char* name,
                                       const QVector<std::pair<QString, Command::TYPE>>& commands) {
    ScenarioObjectType* type = new ScenarioObjectType;
    sceneDefinition.adoptScenarioObjectType(type);
    type->setName(name);
    // The commands keep the order of the given list, so its first pair becomes entry 0 of the
    // type.
    for (const auto& entry : commands) {
        Command* command = new Command;
        sceneDefinition.adoptCommand(command);
        command->setName(entry.first);
        command->setType(entry.second);
        type->getCommandVector()->append(command);
    }
    return type;
}

void TestScene::standOnRoot(const QByteArray& document) {
    // QBuffer refuses new data while it is open, so a second call needs this close first.
    buffer.close();
    buffer.setData(document);
    buffer.open(QIODevice::ReadOnly);
    xml_reader.setDevice(&buffer);
    // For "<scenario><object/></scenario>" the reader stops at the scenario tag, with the object
    // still to be read.
    xml_reader.readNextStartElement();
}

void TestScene::set(float* field, std::array<float, 3> value) {
    // The field must have room for three floats.
    for (int i = 0; i < 3; ++i)
        field[i] = value[i];
}
