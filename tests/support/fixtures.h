// Shared test fixtures: temporary stage directories, loading the built plug-ins, and reading
// scenario and definition documents from memory.
#ifndef FIXTURES_H
#define FIXTURES_H

#include <QColor>
#include <QDir>
#include <QPluginLoader>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class SceneDefinition;
class SceneInterface;

// A temporary directory that is made the working directory while the object lives.
class StageDir {
  public:
    StageDir();
    ~StageDir();
    QString path() const { return dir.path(); }
    // Writes a file below the stage directory, making its folders.
    QString write(const QString& relativePath, const QByteArray& content);
    // Saves an image of one colour below the stage directory; false when it cannot.
    bool writeImage(const QString& relativePath, int width, int height, const QColor& colour);

  private:
    QTemporaryDir dir;
    QString previous;
};

// Full path of a built plug-in ("basicstage", "motionstage", "earthstage").
QString pluginPath(const QString& name);

// Loads a built plug-in and returns its root scene cast to SceneInterface (null on failure).
SceneInterface* loadPluginScene(QPluginLoader& loader, const QString& name);

// Reads a scenario document into the scene; the scene's own result.
bool readScenario(SceneInterface& scene, const QByteArray& document);

// Reads a definition document into the definition.
struct DefinitionRead {
    bool ok;
    QString error; // the reader's error string
};
DefinitionRead readDefinition(SceneDefinition& definition, const QByteArray& document);

#endif
