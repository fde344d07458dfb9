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

    // The deepest nesting of scenario documents that name further documents: the document
    // given to read is level 0, a document that a level-n document names is level n + 1.
    static const int maxNestingDepth = 64;

    // Reads the document on device; path, when given, is the file it was opened from (a file
    // opened from a descriptor has no name of its own), else a file's own name is taken.
    bool read(QIODevice* device, const QString& path = QString());
    QString errorString() const;
    static QString readScenarioSceneName(QIODevice* device);

  private:
    // Reads one document: a definition, or the documents that a scenario document names.
    bool readDocument(QIODevice* device);
    void readSceneDefinition();
    void readScenario();
    // Reads the document that a scenario document names, as its element is met; false, with
    // the error raised, when it cannot be read.
    bool followScene(const QString& path);
    void readScenarioObjectType();
    void readProperty();
    void readCommand();
    void readSceneCommand();
    void readEnvironmentFactor();

    // The text of the element the reader stands on; ok is false on any error of the stream
    // reader, kept is true when the text counts all the same (elementtext).
    QString readText(bool* ok, bool* kept);
    // Reads the children of the current element: the text of each one named in names goes to
    // store, with the name's index in names, even when it breaks off; other children are
    // skipped. False when a text breaks off with an error.
    bool readChildTexts(std::initializer_list<const char*> names,
                        const std::function<void(int, const QString&)>& store);
    void handOver();
    void dump();

    QXmlStreamReader xml_reader;
    SceneDefinition* sceneDefinition;
    QVector<Command*> commandVector;
    QVector<ScenarioObjectType*> scenarioObjectTypeVector;
    QVector<EnvironmentFactor*> environmentFactorVector;
    // Canonical paths of the documents along the chain of nested scenario documents that led
    // to this reader, its own included: a document named again is a cycle. One list for the
    // whole chain, so that memory stays linear in its depth.
    QStringList ownChain;
    QStringList* chain = &ownChain;
    int depth = 0;
};

#endif
