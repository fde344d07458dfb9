// Shared test fixtures: temporary stage directories and loading the built plug-ins.
#ifndef FIXTURES_H
#define FIXTURES_H

#include <QDir>
#include <QPluginLoader>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class SceneInterface;

// A temporary directory that is made the working directory while the object lives.
class StageDir {
  public:
    StageDir();
    ~StageDir();
    QString path() const { return dir.path(); }
    // Writes a file below the stage directory, making its folders.
    QString write(const QString& relativePath, const QByteArray& content);

  private:
    QTemporaryDir dir;
    QString previous;
};

// Full path of a built plug-in ("basicstage", "motionstage", "earthstage").
QString pluginPath(const QString& name);

// Loads a built plug-in and returns its root scene cast to SceneInterface (null on failure).
SceneInterface* loadPluginScene(QPluginLoader& loader, const QString& name);

#endif
