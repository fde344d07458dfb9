// Loading a stage plug-in and casting its root object to SceneInterface.
#ifndef PLUGINHOST_H
#define PLUGINHOST_H

#include <QPluginLoader>
#include <QString>
#include <QStringList>

class SceneInterface;

class PluginHost {
  public:
    // Directories searched for a plug-in given by name: next to the program, the build
    // tree's plug-in folder (only for the host in the build tree) and the installed plug-in
    // directory.
    static QStringList defaultPluginDirs();

    // Resolves a plug-in given by file path or by name ("basicstage") to a file path.
    static QString resolve(const QString& plugin, const QStringList& pluginDirs);
    // True when plugin is a name to look up in the plug-in directories (it holds no slash),
    // not a path.
    static bool isName(const QString& plugin);
    // The names of the stage plug-ins in the directories, sorted.
    static QStringList stagesIn(const QStringList& pluginDirs);
    // The directories, each once, tidied up for showing.
    static QStringList distinctDirs(const QStringList& pluginDirs);

    // Loads the plug-in file, checks its metadata and casts its root object. On failure
    // returns null and sets errorString.
    SceneInterface* load(const QString& fileName);
    QString errorString() const { return error; }
    QPluginLoader& loader() { return pluginLoader; }

  private:
    QPluginLoader pluginLoader;
    QString error;
};

#endif
