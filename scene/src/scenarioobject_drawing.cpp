// ScenarioObject: drawing the object, its cube and its display-state box.
#include "scenarioobject.h"

#include <GL/gl.h>
#include <cmath>
#include <mutex>
#include <typeinfo>

#include "contextcache.h"
#include "glsupport.h"

QMap<void*, int> ScenarioObject::glListNumMap;

namespace {

// Guards glListNumMap: the rendering threads of several contexts may look up and insert
// their first cube lists at the same moment. A standard mutex, so that ThreadSanitizer
// follows it.
std::mutex glListNumMapMutex;

const GLfloat highlight_color[4] = {1, 1, 0, 0.5f};
const GLfloat select_color[4] = {0, 1, 0, 0.5f};

// Sets light 0's position in eye coordinates, whatever the current matrix.
void setEyeLightPosition(const GLfloat* position) {
    glPushMatrix();
    glLoadIdentity();
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glPopMatrix();
}

} // namespace

void ScenarioObject::draw(bool picking) {
    if (displayState == NONE)
        return;

    glPushMatrix();
    glTranslatef(translation[0], translation[1], translation[2]);
    glScalef(scale[0], scale[1], scale[2]);
    drawSceneObject();

    if (!picking && (displayState == HIGHLIGHT || displayState == SELECT)) {
        // The box is lit from the viewer; the frame's light is put back afterwards.
        GLfloat light_position[4];
        glGetLightfv(GL_LIGHT0, GL_POSITION, light_position);
        const GLfloat eye[4] = {0, 0, 0, 1};
        setEyeLightPosition(eye);

        glPushMatrix();
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        GLfloat color[4];
        glGetFloatv(GL_CURRENT_COLOR, color);
        glColor4fv(displayState == HIGHLIGHT ? highlight_color : select_color);

        // One scene unit larger than the scaled bounding box along every axis. The
        // widening uses the scale's magnitude, so a mirrored axis widens as well; along an
        // axis of scale 0 the object is flat and so is its box.
        GLfloat center[3], extent[3];
        for (int i = 0; i < 3; ++i) {
            const float size = boundingBox[i][1] - boundingBox[i][0];
            center[i] = boundingBox[i][0] + size / 2;
            extent[i] = size + (scale[i] != 0 ? 1 / std::fabs(scale[i]) : 0);
        }
        glTranslatef(center[0], center[1], center[2]);
        glScalef(extent[0], extent[1], extent[2]);
        drawSolidCube();

        glColor4fv(color);
        glDisable(GL_BLEND);
        glPopMatrix();
        setEyeLightPosition(light_position);
    }

    glPopMatrix();
}

bool ScenarioObject::getPickBox(double centre[3], double half[3]) {
    float bounds[3][2];
    if (!getShapeBounds(bounds))
        return false;
    // draw() translates, then scales: each axis maps on its own.
    for (int i = 0; i < 3; ++i) {
        const double low = double(translation[i]) + double(scale[i]) * bounds[i][0];
        const double high = double(translation[i]) + double(scale[i]) * bounds[i][1];
        centre[i] = (low + high) / 2;
        half[i] = std::fabs(high - low) / 2;
    }
    return true;
}

bool ScenarioObject::getShapeBounds(float bounds[3][2]) {
    // Only the class itself is known to draw the unit cube: a derived class may draw anything.
    if (typeid(*this) != typeid(ScenarioObject))
        return false;
    for (int i = 0; i < 3; ++i) {
        bounds[i][0] = -0.5f;
        bounds[i][1] = 0.5f;
    }
    return true;
}

void ScenarioObject::drawSceneObject() {
    drawSolidCube();
}

void ScenarioObject::drawSolidCube() {
    // Built in the calling thread's own context; no other thread uses this key. Without a
    // list the next cube tries again.
    auto compile = [] {
        const int list = int(glGenLists(1));
        if (list > 0) {
            glNewList(GLuint(list), GL_COMPILE);
            glsupport::unitCubeFaces();
            glEndList();
        }
        return list;
    };
    const int number = ContextCache(glListNumMap, glListNumMapMutex)
                           .findOrBuild(glsupport::currentContextKey(), compile);
    if (number > 0)
        glCallList(GLuint(number));
}
