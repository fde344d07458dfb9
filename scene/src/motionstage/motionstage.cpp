// MotionStage: the motionstage scene's name.
#include "motionstage.h"

MotionStage::MotionStage() = default;

MotionStage::~MotionStage() = default;

QString MotionStage::getName() {
    return QStringLiteral("motionstage");
}
