// ScenarioObject: loading and drawing 3DS models for derived object classes.
#include "scenarioobject.h"

void ScenarioObject::initialize3dsModel(char*) {}
void ScenarioObject::render3dsModel(char*) {}
void ScenarioObject::renderNode(Lib3dsNode*) {}
