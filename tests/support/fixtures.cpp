// Shared test fixtures.
#include "fixtures.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include "scenedefinitionreader.h"
#include "sceneinterface.h"

StageDir::StageDir() : previous(QDir::currentPath()) {
    QDir::setCurrent(dir.path());
}

StageDir::~StageDir() {
    // The destructor body runs before the members are destroyed, so the process has left the
    // temporary directory by the time QTemporaryDir removes it.
    QDir::setCurrent(previous);
}

QString StageDir::write(const QString& relativePath, const QByteArray& content) {
    const QString full = dir.filePath(relativePath);
    // Opening a file for writing does not create missing folders, so "a/b.xml" needs the folder
    // "a" made first.
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile file(full);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    return full;
}

bool StageDir::writeImage(const QString& relativePath, int width, int height,
                          const QColor& colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    const QString full = dir.filePath(relativePath);
    QDir().mkpath(QFileInfo(full).absolutePath());
    return image.save(full);
}

QString pluginPath(const QString& name) {
    return QStringLiteral(STAGEVIEW_PLUGIN_BUILD_DIR "/lib%1.so").arg(name);
}

SceneInterface* loadPluginScene(QPluginLoader& loader, const QString& name) {
    loader.setFileName(pluginPath(name));
    // instance() loads the library if needed and gives null on failure, which the cast passes on;
    // a root object without the interface gives null as well. The object belongs to the loaded
    // plug-in, so it must not be used after the loader unloads it.
    return qobject_cast<SceneInterface*>(loader.instance());
}

bool readScenario(SceneInterface& scene, const QByteArray& document) {
    QBuffer buffer;
    // The data has to be set before opening, as QBuffer ignores setData() while open.
    buffer.setData(document);
    buffer.open(QIODevice::ReadOnly);
    return scene.readScene(&buffer);
}

DefinitionRead readDefinition(SceneDefinition& definition, const QByteArray& document) {
    QBuffer buffer;
    buffer.setData(document);
    buffer.open(QIODevice::ReadOnly);
    SceneDefinitionReader reader(&definition);
    const bool ok = reader.read(&buffer);
    return {ok, reader.errorString()};
}
