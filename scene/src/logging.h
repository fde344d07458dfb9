// The category and the stream of every debug line of the scene core.
#ifndef LOGGING_H
#define LOGGING_H

#include <QDebug>
#include <QLoggingCategory>

// Qt's default category, the one qDebug() writes to: Qt's default message handler prints its
// lines with nothing in front. The rule "default.debug=false" or a category filter silences it.
const QLoggingCategory& sceneLog();

// One debug line, text exactly as written: no quotes and no spaces added between parts.
// qCDebug tests the category first, so debug output that is switched off costs no formatting.
#define SCENE_DEBUG() qCDebug(sceneLog).noquote().nospace()

#endif
