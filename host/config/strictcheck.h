// StrictCheck: what --check --strict adds, the things the scene passes over without a word;
// each a warning whose message starts with "warning: ".
#ifndef STRICTCHECK_H
#define STRICTCHECK_H

#include <QByteArray>
#include <QString>

#include "config/filecheck.h"

// Warnings on a definition document's bytes (a root "scene"): elements the scene skips
// inside scenario_object_type, property, command and env_factor, and a property or
// environment factor whose initial value lies outside its range from min to max.
FileProblems strictDefinitionProblems(const QByteArray& definition, const QString& shown);

// Warnings on a scenario document's bytes: a translation, scale or velocity that is not
// three numbers, and an object's field named after a property of its type whose number lies
// outside that property's range, by the definition's bytes.
FileProblems strictScenarioProblems(const QByteArray& scenario, const QString& shown,
                                    const QByteArray& definition);

#endif
