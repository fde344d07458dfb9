// SceneDefinitionReader: reading definition documents.
#include "scenedefinitionreader.h"

SceneDefinitionReader::SceneDefinitionReader(SceneDefinition* scene_definition)
    : sceneDefinition(scene_definition) {}

SceneDefinitionReader::~SceneDefinitionReader() {}

bool SceneDefinitionReader::read(QIODevice*) { return false; }

QString SceneDefinitionReader::errorString() const {
    return QObject::tr("%1\nLine %2, column %3")
        .arg(xml_reader.errorString())
        .arg(xml_reader.lineNumber())
        .arg(xml_reader.columnNumber());
}

QString SceneDefinitionReader::readScenarioSceneName(QIODevice*) { return QString(); }
