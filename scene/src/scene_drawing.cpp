// Scene: preparing an OpenGL context and drawing a frame.
#include "scene.h"

#include <GL/gl.h>

#include "glsupport.h"
#include "scenarioobject.h"
#include "scenelock.h"

void Scene::initializeScene() {
    const GLfloat light_position[] = {1, 1, 1, 0};
    const GLfloat light_ambient[] = {0.5f, 0.5f, 0.5f, 1};
    const GLfloat light_diffuse[] = {1, 1, 1, 1};
    const GLfloat light_specular[] = {0.2f, 0.2f, 0.2f, 1};

    glShadeModel(GL_SMOOTH);
    glEnable(GL_LIGHTING);
    glLightfv(GL_LIGHT0, GL_POSITION, light_position);
    glLightfv(GL_LIGHT0, GL_AMBIENT, light_ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, light_diffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, light_specular);
    glEnable(GL_LIGHT0);
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_NORMALIZE);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glEnable(GL_MULTISAMPLE);
    glLineWidth(2.0f);
}

void Scene::drawScene() {
    SceneReadLocker locker(&lock);
    float view_position[3], view_direction[3], wand_position[3];
    copyViewAndWand(view_position, view_direction, wand_position);

    beginFrame(view_position, view_direction);
    // Each context gets its own number, so contexts that share no display lists each
    // build the terrain's list.
    if (!scenarioInfoList.value(QStringLiteral("terrain")).isEmpty())
        terrain.draw(glsupport::currentContextNumber());
    drawObjectsWandAndMenu(wand_position);
}

void Scene::applyViewTransform(const float view_position[3], const float view_direction[3]) {
    glRotatef(-view_direction[0], 1, 0, 0);
    glRotatef(-view_direction[1], 0, 1, 0);
    glRotatef(-view_direction[2], 0, 0, 1);
    glTranslatef(-view_position[0], -view_position[1], -view_position[2]);
}

void Scene::beginFrame(const float view_position[3], const float view_direction[3]) {
    glEnable(GL_LIGHTING);
    glClearColor(0.7f, 0.7f, 0.9f, 0.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();

    // Scene coordinates: the view transform, then the light fixed in the scene.
    glPushMatrix();
    applyViewTransform(view_position, view_direction);
    const GLfloat light_position[] = {0, 7000, 3000, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, light_position);
}

void Scene::drawObjectsWandAndMenu(const float wand_position[3]) {
    // Const iteration: frames of several contexts walk the map at once, and must not detach it.
    for (ScenarioObject* scenario_object : qAsConst(scenarioObjectList))
        scenario_object->draw(false);
    glPopMatrix();

    // Eye coordinates: the wand ray, a long thin box along the wand's -z axis.
    glPushMatrix();
    glTranslatef(wand_position[0], wand_position[1], wand_position[2]);
    glRotatef(-wandDirection[0], 1, 0, 0);
    glRotatef(-wandDirection[1], 0, 1, 0);
    glRotatef(-wandDirection[2], 0, 0, 1);
    glTranslatef(0, 0, -25);
    glScalef(0.03f, 0.03f, 50);
    glsupport::solidCube(1.0);
    glPopMatrix();

    if (wandMode == SELECT_COMMAND)
        drawCommand(false);
}
