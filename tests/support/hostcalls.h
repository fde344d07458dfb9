// Calls by name on scenario objects, as the host makes them through the meta-object.
#ifndef HOSTCALLS_H
#define HOSTCALLS_H

#include <QMap>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <gtest/gtest.h>

#include "scenarioobject.h"

namespace hostcall {

// The value a getter slot returns, its type named as the meta-object names it.
template <typename T> T call(QObject* object, const char* slot, const char* type) {
    T value{};
    EXPECT_TRUE(QMetaObject::invokeMethod(object, slot, Qt::DirectConnection,
                                          QGenericReturnArgument(type, &value)))
        << slot;
    return value;
}

QString idOf(QObject* object);
float xOf(QObject* object);
float yOf(QObject* object);
float zOf(QObject* object);
std::array<float, 3> translationOf(QObject* object);
// The velocity has no getter: one unit of update time from the origin shows it, and the
// object is put back where it was.
std::array<float, 3> velocityOf(QObject* object);
ScenarioObject::DISPLAY_STATE stateOf(QObject* object);
ScenarioObjectType* typeOf(QObject* object);
QMap<QString, QString>* fieldsOf(QObject* object);

bool setTranslation(QObject* object, float x, float y, float z);
bool setVelocity(QObject* object, float x, float y, float z);
bool update(QObject* object, double delta_time);
bool processCommand(QObject* object, const QString& command, const QStringList& parameters);

} // namespace hostcall

#endif
