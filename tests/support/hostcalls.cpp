// Calls by name on scenario objects, as the host makes them through the meta-object.
#include "hostcalls.h"

namespace hostcall {

// Reaches scenario objects through Qt's meta-object alone, so a caller needs a QObject pointer and
// the slot is looked up by name at run time. The getters go through the call template, which marks
// the running test as failed when the invocation fails and then returns a value-initialized
// result. The functions that change an object hand invokeMethod's success flag back instead, and
// velocityOf builds on both kinds.
QString idOf(QObject* object) {
    return call<QString>(object, "getScenarioObjectID", "QString");
}

float xOf(QObject* object) {
    return call<float>(object, "getXTranslation", "float");
}

float yOf(QObject* object) {
    return call<float>(object, "getYTranslation", "float");
}

float zOf(QObject* object) {
    return call<float>(object, "getZTranslation", "float");
}

std::array<float, 3> translationOf(QObject* object) {
    return {xOf(object), yOf(object), zOf(object)};
}

std::array<float, 3> velocityOf(QObject* object) {
    const std::array<float, 3> at = translationOf(object);
    // Starting from zero, the translation after one unit of time is the velocity itself. An object
    // at (5, 0, 0) moving at (2, 0, 0) stands at (2, 0, 0) after the update, and then goes back to
    // x = 5.
    setTranslation(object, 0, 0, 0);
    update(object, 1.0);
    const std::array<float, 3> velocity = translationOf(object);
    setTranslation(object, at[0], at[1], at[2]);
    return velocity;
}

// DISPLAY_STATE is not registered with Qt, so it travels under its own type name.
ScenarioObject::DISPLAY_STATE stateOf(QObject* object) {
    return call<ScenarioObject::DISPLAY_STATE>(object, "getDisplayState", "DISPLAY_STATE");
}

ScenarioObjectType* typeOf(QObject* object) {
    return call<ScenarioObjectType*>(object, "getScenarioObjectType", "ScenarioObjectType*");
}

QMap<QString, QString>* fieldsOf(QObject* object) {
    // The type is spelled without a space after the comma, the normalized form in which Qt keeps
    // type names.
    return call<QMap<QString, QString>*>(object, "getFieldValueList", "QMap<QString,QString>*");
}

bool setTranslation(QObject* object, float x, float y, float z) {
    return QMetaObject::invokeMethod(object, "setTranslation", Q_ARG(float, x), Q_ARG(float, y),
                                     Q_ARG(float, z));
}

bool setVelocity(QObject* object, float x, float y, float z) {
    return QMetaObject::invokeMethod(object, "setVelocity", Q_ARG(float, x), Q_ARG(float, y),
                                     Q_ARG(float, z));
}

bool update(QObject* object, double delta_time) {
    return QMetaObject::invokeMethod(object, "update", Q_ARG(double, delta_time));
}

bool processCommand(QObject* object, const QString& command, const QStringList& parameters) {
    return QMetaObject::invokeMethod(object, "processCommand", Q_ARG(QString, command),
                                     Q_ARG(QStringList, parameters));
}

} // namespace hostcall
