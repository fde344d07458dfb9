// ScenarioObject: drawing the object, its cube and its display-state box.
#include "scenarioobject.h"

QMap<void*, int> ScenarioObject::glListNumMap;

void ScenarioObject::draw(bool) {}
void ScenarioObject::drawSceneObject() {}
void ScenarioObject::drawSolidCube() {}
