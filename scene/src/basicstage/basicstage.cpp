// BasicStage: the basicstage scene's name.
#include "basicstage.h"

BasicStage::BasicStage() = default;

BasicStage::~BasicStage() = default;

QString BasicStage::getName() {
    return QStringLiteral("basicstage");
}
