// Scene: the pick pass, the selection and the display states.
#include "scene.h"

#include <GL/glu.h>

#include "scenarioobject.h"
#include "scenelock.h"

#ifndef GL_MULTISAMPLE
// Some platform headers stop at OpenGL 1.1, which lacks this token; its value is fixed by the
// OpenGL standard.
#define GL_MULTISAMPLE 0x809D
#endif

namespace {

// Projects an eye-coordinate point to the window. False when the point lies behind the eye
// (or on its plane) or projects outside the viewport: the pixel there names nothing.
bool projectIntoViewport(const float eye[3], int* x, int* y) {
    // These are the matrices current at the call. The caller has popped its view transform by
    // then, so the modelview is the identity and the point is taken relative to the eye.
    GLdouble modelview[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);

    // Clip w of the point; a point behind the eye would be projected mirrored.
    double e[4];
    // OpenGL stores matrices by column, so the element at a row and column is at column * 4 + row.
    // With the identity, the point (1, 2, -5) gives (1, 2, -5, 1).
    for (int row = 0; row < 4; ++row)
        e[row] = modelview[row] * eye[0] + modelview[4 + row] * eye[1] +
                 modelview[8 + row] * eye[2] + modelview[12 + row];
    // With a usual perspective projection w is -z: a point at z = -5 gives 5 and passes, one at z
    // = 5 gives -5 and is refused.
    const double w =
        projection[3] * e[0] + projection[7] * e[1] + projection[11] * e[2] + projection[15] * e[3];
    if (!(w > 0))
        return false;

    GLdouble wx, wy, wz;
    if (gluProject(eye[0], eye[1], eye[2], modelview, projection, viewport, &wx, &wy, &wz) !=
        GL_TRUE)
        return false;
    // The upper bounds are exclusive: in a viewport 800 wide starting at 0, 799.9 becomes pixel
    // 799 and 800 is refused. Written as a negated test, it also refuses NaN.
    if (!(wx >= viewport[0] && wx < viewport[0] + viewport[2] && wy >= viewport[1] &&
          wy < viewport[1] + viewport[3]))
        return false;
    *x = int(wx);
    *y = int(wy);
    return true;
}

} // namespace

// Draws each candidate in a colour that encodes its number, then reads back the one pixel under
// the wand to learn what it points at. It needs a current GL context. Only the pointed object or
// entry changes here; updateScene() acts on it when button 3 is released.
void Scene::updatePointedScenarioObject() {
    SceneWriteLocker locker(&lock);
    float view_position[3], view_direction[3], wand_position[3];
    // One copy under the input mutex keeps view and wand consistent, since setWandPosition() does
    // not wait for the scene lock.
    copyViewAndWand(view_position, view_direction, wand_position);

    glDrawBuffer(GL_BACK);

    // Identifying colours must reach the buffer exactly: no shading, texturing, dithering,
    // fog, nor multisampling (a resolved edge pixel could mix two numbers).
    const GLboolean lighting = getGLBoolean(GL_LIGHTING);
    const GLboolean texture = getGLBoolean(GL_TEXTURE_2D);
    const GLboolean dither = getGLBoolean(GL_DITHER);
    const GLboolean fog = getGLBoolean(GL_FOG);
    const GLboolean multisample = getGLBoolean(GL_MULTISAMPLE);
    GLfloat color[4];
    glGetFloatv(GL_CURRENT_COLOR, color);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DITHER);
    glDisable(GL_FOG);
    glDisable(GL_MULTISAMPLE);

    // Black is number 0 and means nothing was hit, which is why the numbering below starts at 1.
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    glLoadIdentity();
    glPushMatrix();
    applyViewTransform(view_position, view_direction);

    // With the menu open the numbers stand for menu entries, so objects are left out: their
    // colours would read as entries, and they could cover the menu.
    if (wandMode != SELECT_COMMAND) {
        unsigned int color_id = 1;
        for (ScenarioObject* object : qAsConst(scenarioObjectList)) {
            // The number is split into three bytes, lowest in red. Object 300 becomes red 44,
            // green 1, blue 0, and reading gives 44 + 256 * 1 = 300 again.
            glColor3ub(GLubyte(color_id & 0xff), GLubyte((color_id >> 8) & 0xff),
                       GLubyte((color_id >> 16) & 0xff));
            object->draw(true);
            ++color_id;
        }
    }

    glPopMatrix();

    if (wandMode == SELECT_COMMAND)
        drawCommand(true);

    unsigned int color_id = 0;
    int x = 0, y = 0;
    if (projectIntoViewport(wand_position, &x, &y)) {
        GLubyte pixel[4] = {0, 0, 0, 0};
        glReadBuffer(GL_BACK);
        // Window coordinates from gluProject and glReadPixels both count from the lower left, so y
        // needs no flip.
        glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, pixel);
        color_id = pixel[0] + 256u * pixel[1] + 65536u * pixel[2];
    }

    if (wandMode == SELECT_COMMAND) {
        // Entry 0 was drawn as number 1, hence the subtraction; -1 means no entry. The upper bound
        // is checked in updateCommand().
        pointedCommandNum = color_id != 0 ? int(color_id) - 1 : -1;
    } else if (color_id == 0) {
        pointedScenarioObject = nullptr;
    } else {
        ScenarioObject* found = nullptr;
        unsigned int counter = 1;
        // The lookup counts through the same list in the same order as the drawing, under the same
        // lock. A number beyond the end finds nothing and leaves the pointer null.
        for (ScenarioObject* object : qAsConst(scenarioObjectList)) {
            if (counter == color_id) {
                found = object;
                break;
            }
            ++counter;
        }
        pointedScenarioObject = found;
    }

    glColor4fv(color);
    setGLBoolean(GL_LIGHTING, lighting);
    setGLBoolean(GL_TEXTURE_2D, texture);
    setGLBoolean(GL_DITHER, dither);
    setGLBoolean(GL_FOG, fog);
    setGLBoolean(GL_MULTISAMPLE, multisample);
}

ScenarioObject* Scene::getSelectedScenarioObject() {
    return selectedScenarioObject;
}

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

// Called from updateScene() with the write lock held, so slots connected directly to the signal
// run under that lock.
void Scene::updateSelectedScenarioObject() {
    if (buttonReleased.value(QStringLiteral("button3"), false)) {
        // Releasing over the selected object keeps it selected without a signal; releasing over
        // nothing clears the selection.
        if (pointedScenarioObject && pointedScenarioObject != selectedScenarioObject) {
            selectedScenarioObject = pointedScenarioObject.data();
            emit sceneSelectionChanged();
        } else if (!pointedScenarioObject && selectedScenarioObject) {
            selectedScenarioObject = nullptr;
            emit sceneSelectionChanged();
        }
        // The release is consumed even if nothing changed, so it cannot act again on the next
        // update.
        buttonReleased[QStringLiteral("button3")] = false;
    }
    updateDisplayState();
}

// Selected wins over pointed at, and pointed at over plain. Every listed object is set again on
// each update, so an old highlight disappears without being tracked.
void Scene::updateDisplayState() {
    ScenarioObject* selected = selectedScenarioObject.data();
    if (selected)
        selected->setDisplayState(ScenarioObject::SELECT);
    for (ScenarioObject* object : qAsConst(scenarioObjectList)) {
        if (object == selected)
            continue;
        object->setDisplayState(object == pointedScenarioObject.data() ? ScenarioObject::HIGHLIGHT
                                                                       : ScenarioObject::APPEAR);
    }
}
