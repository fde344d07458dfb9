// Shared test fixtures.
#include "fixtures.h"

#include <QFile>
#include <QFileInfo>

#include "sceneinterface.h"

StageDir::StageDir() : previous(QDir::currentPath()) {
    QDir::setCurrent(dir.path());
}

StageDir::~StageDir() {
    QDir::setCurrent(previous);
}

QString StageDir::write(const QString& relativePath, const QByteArray& content) {
    const QString full = dir.filePath(relativePath);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile file(full);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    return full;
}

QString pluginPath(const QString& name) {
    return QStringLiteral(STAGEVIEW_PLUGIN_BUILD_DIR "/lib%1.so").arg(name);
}

SceneInterface* loadPluginScene(QPluginLoader& loader, const QString& name) {
    loader.setFileName(pluginPath(name));
    return qobject_cast<SceneInterface*>(loader.instance());
}
