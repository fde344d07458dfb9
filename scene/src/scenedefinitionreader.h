// SceneDefinitionReader: reads a scene definition document, or the definition documents that
// a scenario document names, into a SceneDefinition.
#ifndef SCENEDEFINITIONREADER_H
#define SCENEDEFINITIONREADER_H

#include <QString>
#include <QStringList>
#include <QVector>
#include <QXmlStreamReader>
#include <functional>
#include <initializer_list>

class Command;
class EnvironmentFactor;
class QIODevice;
class ScenarioObjectType;
class SceneDefinition;

class SceneDefinitionReader {
  public:
    explicit SceneDefinitionReader(SceneDefinition* scene_definition);
    ~SceneDefinitionReader();
    SceneDefinitionReader(const SceneDefinitionReader&) = delete;
    SceneDefinitionReader& operator=(const SceneDefinitionReader&) = delete;

    bool read(QIODevice* device);
    QString errorString() const;
    static QString readScenarioSceneName(QIODevice* device);

  private:
    void readSceneDefinition();
    void readScenario();
    void readScenarioObjectType();
    void readProperty();
    void readCommand();
    void readSceneCommand();
    void readEnvironmentFactor();

    // The text of the element the reader stands on; a child element raises the stream
    // reader's own error, and ok is then false.
    QString readText(bool* ok);
    // Reads the children of the current element: the text of each one named in names goes to
    // store, with the name's index in names; other children are skipped. False when a text
    // breaks off with an error.
    bool readChildTexts(std::initializer_list<const char*> names,
                        const std::function<void(int, const QString&)>& store);
    void handOver();
    void dump();

    QXmlStreamReader xml_reader;
    SceneDefinition* sceneDefinition;
    QVector<Command*> commandVector;
    QVector<ScenarioObjectType*> scenarioObjectTypeVector;
    QVector<EnvironmentFactor*> environmentFactorVector;
    // Canonical paths of the documents being read along the chain of nested scenario
    // documents that led to this reader, its own included: a document named again is a cycle.
    QStringList openDocuments;
};

#endif
