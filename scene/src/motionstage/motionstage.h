// MotionStage: the root scene of the motionstage plug-in; it differs from Scene only in its name.
#ifndef MOTIONSTAGE_H
#define MOTIONSTAGE_H

#include "scene.h"

class MotionStage : public Scene {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID SceneInterface_iid FILE "motionstage.json")
    Q_INTERFACES(SceneInterface)

  public:
    MotionStage();
    ~MotionStage() override;

    QString getName() override;
};

#endif
