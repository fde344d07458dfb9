// Saving the scene: its objects, read through their slots, written as a scenario document.
#ifndef SCENARIOSAVE_H
#define SCENARIOSAVE_H

#include <QByteArray>
#include <QString>

class MenuCatalog;
class SceneInterface;

// The scene's objects as a scenario document, in identifier order: each one's identifier,
// type (as the catalog knows it), translation (where it is now), scale and velocity (the
// texts the scene was given; none given: 1:1:1 and 0:0:0) and every other field, with the
// scenario's information entries first. Read back with --scenario, it draws the same
// picture while the simulation stands still. Call it on the update thread between frames.
QByteArray scenarioDocument(SceneInterface* scene, const MenuCatalog& catalog);

// Writes that document to path; false with *error when the file cannot be written.
bool saveScenario(SceneInterface* scene, const MenuCatalog& catalog, const QString& path,
                  QString* error);

#endif
