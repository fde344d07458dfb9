// Scene: the pick pass, the selection and the display states.
#include "scene.h"

#include "scenarioobject.h"

void Scene::updatePointedScenarioObject() {}
ScenarioObject* Scene::getSelectedScenarioObject() { return selectedScenarioObject; }
GLboolean Scene::getGLBoolean(GLenum parameter) {
    GLboolean value = GL_FALSE;
    glGetBooleanv(parameter, &value);
    return value;
}
void Scene::setGLBoolean(GLenum parameter, GLboolean value) {
    if (value)
        glEnable(parameter);
    else
        glDisable(parameter);
}
void Scene::updateSelectedScenarioObject() {}
void Scene::updateDisplayState() {}
