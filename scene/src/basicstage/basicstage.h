// BasicStage: the root scene of the basicstage plug-in; it differs from Scene only in its name.
#ifndef BASICSTAGE_H
#define BASICSTAGE_H

#include "scene.h"

class BasicStage : public Scene {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID SceneInterface_iid FILE "basicstage.json")
    Q_INTERFACES(SceneInterface)

  public:
    BasicStage();
    ~BasicStage() override;

    QString getName() override;
};

#endif
