// EarthStage: the root scene of the earthstage plug-in, drawing the elevation globe.
#ifndef EARTHSTAGE_H
#define EARTHSTAGE_H

#include <mutex>

#include "globeterrain.h"
#include "scene.h"

class EarthStage : public Scene {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID SceneInterface_iid FILE "earthstage.json")
    Q_INTERFACES(SceneInterface)

  public:
    EarthStage();
    ~EarthStage() override;

    QString getName() override;
    // Holds the scene's lock for writing throughout, so that it never overlaps a frame, an
    // update or the initialisation of another context.
    void initializeScene() override;
    void drawScene() override;

  protected:
    GlobeTerrain globeTerrain;
    // Guards glTextureNumMap between initialisations and the destruction of contexts.
    std::mutex textureMutex;
};

#endif
