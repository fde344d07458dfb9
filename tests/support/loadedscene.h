// LoadedScene: a built plug-in's root scene as the host holds it, deleted at the end.
#ifndef LOADEDSCENE_H
#define LOADEDSCENE_H

#include <QMap>
#include <QObject>
#include <QPluginLoader>
#include <QString>

class SceneInterface;

class LoadedScene {
  public:
    LoadedScene() = default;
    // Loads the plug-in at once ("basicstage", "motionstage", "earthstage").
    explicit LoadedScene(const QString& name);
    ~LoadedScene();
    LoadedScene(const LoadedScene&) = delete;
    LoadedScene& operator=(const LoadedScene&) = delete;

    // Loads the plug-in and casts its root; false when either fails.
    bool load(const QString& name);

    // A new object of the plug-in's scene, seen as the host sees it: a QObject.
    QObject* create();
    // The scene's objects, found among its Qt children by class name, by identifier; and the
    // first of them with the identifier (null when there is none).
    QMap<QString, QObject*> objects() const;
    QObject* object(const QString& id) const;

    QPluginLoader loader;
    SceneInterface* scene = nullptr;
};

#endif
