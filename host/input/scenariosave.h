// Saving the scene: its objects, read through their slots, written as a scenario document.
#ifndef SCENARIOSAVE_H
#define SCENARIOSAVE_H

#include <QByteArray>
#include <QString>

#include "rendering/framelistener.h"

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

// The scene written out: at the session's end to --save-scenario's file, if given, and
// whenever the window asks (W), to that file or to stagehost-scenario-<time>.xml in the
// shots folder. Each file written is told; one that cannot be written is a failure.
class ScenarioSaver : public FrameListener {
  public:
    ScenarioSaver(SceneInterface* scene, const MenuCatalog& catalog, const QString& path,
                  const QString& shotsDir)
        : scene(scene), catalog(catalog), path(path), shotsDir(shotsDir) {}

    // Writes the scene now; false when the file could not be written.
    bool save();
    // Whether the write at the session's end failed.
    bool failed() const { return endFailed; }
    void sessionEnds() override;

  private:
    SceneInterface* scene;
    const MenuCatalog& catalog;
    QString path;
    QString shotsDir;
    bool endFailed = false;
};

#endif
