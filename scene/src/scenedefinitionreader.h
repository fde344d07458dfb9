// SceneDefinitionReader: reads a scene definition document, or the definition documents that
// a scenario document names, into a SceneDefinition.
#ifndef SCENEDEFINITIONREADER_H
#define SCENEDEFINITIONREADER_H

#include <QString>
#include <QVector>
#include <QXmlStreamReader>

class Command;
class EnvironmentFactor;
class QIODevice;
class ScenarioObjectType;
class SceneDefinition;

class SceneDefinitionReader {
public:
    explicit SceneDefinitionReader(SceneDefinition* scene_definition);
    ~SceneDefinitionReader();

    bool read(QIODevice* device);
    QString errorString() const;
    static QString readScenarioSceneName(QIODevice* device);

private:
    QXmlStreamReader xml_reader;
    SceneDefinition* sceneDefinition;
    QVector<Command*> commandVector;
    QVector<ScenarioObjectType*> scenarioObjectTypeVector;
    QVector<EnvironmentFactor*> environmentFactorVector;
};

#endif
