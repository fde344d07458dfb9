// MenuCatalog: the scene's menus and its objects' types, as the host reads them from the files.
#ifndef MENUCATALOG_H
#define MENUCATALOG_H

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

// The host's own reading of the scene definition (the commands of the scene and of each
// object type) and of the scenario (each object's type name), so that it can tell how large
// a menu is before the scene opens it and name a selected object's type. It reads the bytes
// that the host's checks read from the files; a file that could not be read leaves it empty
// (the scene reports it itself).
class MenuCatalog {
  public:
    void readDefinition(const QByteArray& document);
    void readScenario(const QByteArray& document);

    // The menu the scene lists for an object of that type, or the scene's own menu.
    QStringList typeCommands(const QString& typeName) const { return types.value(typeName); }
    QStringList sceneCommands() const { return scene; }
    // The type name the scenario gives the object ("object_type"), or empty.
    QString objectType(const QString& objectId) const { return objectTypes.value(objectId); }
    // The type of an object that the host itself gave the scene.
    void setObjectType(const QString& objectId, const QString& typeName) {
        objectTypes.insert(objectId, typeName);
    }
    void forgetObjectType(const QString& objectId) { objectTypes.remove(objectId); }
    // The scenario's information entries (such as "terrain"), by element name, in order.
    const QMap<QString, QString>& infoEntries() const { return info; }

  private:
    QHash<QString, QStringList> types;
    QStringList scene;
    QHash<QString, QString> objectTypes;
    QMap<QString, QString> info;
};

#endif
