// Loading a stage plug-in and casting its root object to SceneInterface.
#include "config/pluginhost.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

#include "sceneinterface.h"

#ifndef STAGEVIEW_PLUGIN_DIRS
#define STAGEVIEW_PLUGIN_DIRS ""
#endif

QStringList PluginHost::defaultPluginDirs() {
    QStringList dirs;
    const QString appDir = QCoreApplication::applicationDirPath();
    dirs << appDir << appDir + "/plugins" << appDir + "/../plugins"
         << appDir + "/../lib/stageview/plugins";
#ifdef STAGEVIEW_PLUGIN_DIR_FROM_BIN
    dirs << appDir + "/" STAGEVIEW_PLUGIN_DIR_FROM_BIN;
#endif
#if defined(STAGEVIEW_BUILD_HOST_DIR) && defined(STAGEVIEW_BUILD_PLUGIN_DIR)
    // The build tree's plug-ins, for the host in the build tree alone: an installed or moved
    // host never falls back on them.
    const QString buildHost =
        QFileInfo(QStringLiteral(STAGEVIEW_BUILD_HOST_DIR)).canonicalFilePath();
    if (!buildHost.isEmpty() && QFileInfo(appDir).canonicalFilePath() == buildHost)
        dirs << QStringLiteral(STAGEVIEW_BUILD_PLUGIN_DIR);
#endif
    for (const QString& dir : QString(STAGEVIEW_PLUGIN_DIRS).split(':', Qt::SkipEmptyParts))
        dirs << dir;
    return dirs;
}

bool PluginHost::isName(const QString& plugin) {
    // A name is looked up in the plug-in folders only, whatever files the working directory
    // holds; anything with a slash is a path.
    return !plugin.contains('/');
}

QStringList PluginHost::distinctDirs(const QStringList& pluginDirs) {
    QStringList dirs;
    for (const QString& dir : pluginDirs) {
        const QString clean = QDir::cleanPath(QDir(dir).absolutePath());
        if (!dirs.contains(clean))
            dirs << clean;
    }
    return dirs;
}

QStringList PluginHost::stagesIn(const QStringList& pluginDirs) {
    QStringList stages;
    for (const QString& dir : distinctDirs(pluginDirs)) {
        for (const QFileInfo& file : QDir(dir).entryInfoList({"lib*.so"}, QDir::Files)) {
            // The metadata is read without loading the library.
            QPluginLoader candidate(file.absoluteFilePath());
            if (candidate.metaData().value("IID").toString() != QLatin1String(SceneInterface_iid))
                continue;
            const QString name = file.completeBaseName().mid(3);
            if (!stages.contains(name))
                stages << name;
        }
    }
    stages.sort();
    return stages;
}

QString PluginHost::resolve(const QString& plugin, const QStringList& pluginDirs) {
    if (!isName(plugin))
        return plugin;
    for (const QString& dir : pluginDirs) {
        for (const QString& name : {"lib" + plugin + ".so", plugin + ".so", plugin}) {
            QFileInfo candidate(QDir(dir), name);
            if (candidate.isFile())
                return candidate.absoluteFilePath();
        }
    }
    return plugin;
}

SceneInterface* PluginHost::load(const QString& fileName) {
    // Qt's loader looks a relative name up in its library paths, not in the working
    // directory: ./libmine.so is made absolute here.
    const QFileInfo file(fileName);
    pluginLoader.setFileName(file.isRelative() ? file.absoluteFilePath() : fileName);
    const QJsonObject meta = pluginLoader.metaData();
    if (meta.isEmpty()) {
        error = QStringLiteral("cannot read plug-in metadata of %1: %2")
                    .arg(fileName, pluginLoader.errorString());
        return nullptr;
    }
    if (meta.value("IID").toString() != QLatin1String(SceneInterface_iid)) {
        error = QStringLiteral("%1 is not a scene plug-in (interface %2, expected %3)")
                    .arg(fileName, meta.value("IID").toString(), SceneInterface_iid);
        return nullptr;
    }
    QObject* root = pluginLoader.instance();
    if (!root) {
        error =
            QStringLiteral("cannot load plug-in %1: %2").arg(fileName, pluginLoader.errorString());
        return nullptr;
    }
    SceneInterface* scene = qobject_cast<SceneInterface*>(root);
    if (!scene) {
        error = QStringLiteral("the root object of %1 does not implement %2")
                    .arg(fileName, SceneInterface_iid);
        return nullptr;
    }
    return scene;
}
