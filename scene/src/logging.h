// The logging category that carries every debug line of the scene core.
#ifndef LOGGING_H
#define LOGGING_H

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(sceneLog)

// One debug line, text exactly as written: no quotes and no spaces added between parts.
// qCDebug tests the category first, so a silenced category costs no formatting.
#define SCENE_DEBUG() qCDebug(sceneLog).noquote().nospace()

#endif
