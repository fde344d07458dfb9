// SelectedObject: the scene's selected scenario object, read through its slots.
#ifndef SELECTEDOBJECT_H
#define SELECTEDOBJECT_H

#include <QMap>
#include <QString>
#include <QStringList>

class MenuCatalog;
class SceneInterface;

struct SelectedObject {
    bool selected = false;
    QString id;
    QString typeName;   // as the scenario names it
    bool typed = false; // the scene found the type in its definition
    QString className;  // the object's class, as its meta-object names it
    float position[3] = {0, 0, 0};
    QMap<QString, QString> fields;

    // Reads the selection of scene; call it on the thread that runs the scene's update.
    static SelectedObject read(SceneInterface* scene, const MenuCatalog& catalog);
    // The entries of the menu that the scene opens with this selection.
    QStringList menu(const MenuCatalog& catalog) const;
};

#endif
