// The category of the scene core's debug lines.
#include "logging.h"

const QLoggingCategory& sceneLog() {
    return *QLoggingCategory::defaultCategory();
}
