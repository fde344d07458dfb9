// Definition of the scene core's logging category.
#include "logging.h"

Q_LOGGING_CATEGORY(sceneLog, "stageview.scene")
