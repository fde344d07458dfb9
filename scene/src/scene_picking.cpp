// Scene: the pick pass, the selection and the display states.
#include "scene.h"

#include <GL/glu.h>
#include <cmath>
#include <utility>
#include <vector>

#include "pickpixel.h"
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

// The planes of the narrow frustum through one pixel, widened by a pixel on every side, and
// the near and far planes, taken into scene coordinates: a box wholly outside one of them
// cannot cover the pixel's centre, whatever the rasteriser's rounding.
class PixelFrustum {
  public:
    // view and projection as OpenGL gives them (column-major); the pixel (x, y) of viewport.
    PixelFrustum(const double view[16], const double projection[16], const GLint viewport[4], int x,
                 int y) {
        double clip[16]; // projection x view
        for (int column = 0; column < 4; ++column)
            for (int row = 0; row < 4; ++row) {
                double sum = 0;
                for (int k = 0; k < 4; ++k)
                    sum += projection[k * 4 + row] * view[column * 4 + k];
                clip[column * 4 + row] = sum;
            }
        const double left = 2.0 * (x - 1 - viewport[0]) / viewport[2] - 1;
        const double right = 2.0 * (x + 2 - viewport[0]) / viewport[2] - 1;
        const double bottom = 2.0 * (y - 1 - viewport[1]) / viewport[3] - 1;
        const double top = 2.0 * (y + 2 - viewport[1]) / viewport[3] - 1;
        // Each plane p keeps the clip points c with p . c >= 0.
        const pickpixel::Planes inClip = {{{1, 0, 0, -left},
                                           {-1, 0, 0, right},
                                           {0, 1, 0, -bottom},
                                           {0, -1, 0, top},
                                           {0, 0, 1, 1},
                                           {0, 0, -1, 1}}};
        clipPlanes = inClip;
        for (int plane = 0; plane < 6; ++plane)
            for (int column = 0; column < 4; ++column) {
                double sum = 0;
                for (int row = 0; row < 4; ++row)
                    sum += inClip.clip[plane][row] * clip[column * 4 + row];
                planes[plane][column] = sum;
            }
    }

    // The same planes in clip coordinates, for shapes that look at the pixel themselves.
    const pickpixel::Planes& inClipCoordinates() const { return clipPlanes; }

    // False when the box (centre and half extents, scene coordinates) lies wholly outside
    // one plane; true otherwise, and for a box that is not finite.
    bool mayCover(const double centre[3], const double half[3]) const {
        for (const auto& p : planes) {
            const double middle = p[0] * centre[0] + p[1] * centre[1] + p[2] * centre[2] + p[3];
            const double reach =
                std::fabs(p[0]) * half[0] + std::fabs(p[1]) * half[1] + std::fabs(p[2]) * half[2];
            // A relative allowance for the rounding of single-precision vertices.
            const double slack = 1e-5 * (std::fabs(middle) + reach) + 1e-12;
            if (std::isfinite(middle) && std::isfinite(reach) && middle + reach < -slack)
                return false;
        }
        return true;
    }

  private:
    double planes[6][4];
    pickpixel::Planes clipPlanes;
};

// Sets the identifying colour of item number color_id.
void setIdentifyingColour(unsigned int color_id) {
    glColor3ub(GLubyte(color_id & 0xff), GLubyte((color_id >> 8) & 0xff),
               GLubyte((color_id >> 16) & 0xff));
}

// The pixel (x, y) as the pass reads it.
unsigned int readIdentifyingColour(int x, int y) {
    GLubyte pixel[4] = {0, 0, 0, 0};
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, pixel);
    return pixel[0] + 256u * pixel[1] + 65536u * pixel[2];
}

} // namespace

void Scene::updatePointedScenarioObject() {
    SceneWriteLocker locker(&lock);
    float view_position[3], view_direction[3], wand_position[3];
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

    const unsigned int color_id = property("fullPickPass").toBool()
                                      ? fullPickPass(view_position, view_direction, wand_position)
                                      : pixelPickPass(view_position, view_direction, wand_position);

    if (wandMode == SELECT_COMMAND) {
        pointedCommandNum = color_id != 0 ? int(color_id) - 1 : -1;
    } else if (color_id == 0) {
        pointedScenarioObject = nullptr;
    } else {
        ScenarioObject* found = nullptr;
        unsigned int counter = 1;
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

unsigned int Scene::fullPickPass(const float view_position[3], const float view_direction[3],
                                 const float wand_position[3]) {
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    glLoadIdentity();
    glPushMatrix();
    applyViewTransform(view_position, view_direction);
    if (wandMode != SELECT_COMMAND) {
        unsigned int color_id = 1;
        for (ScenarioObject* object : qAsConst(scenarioObjectList)) {
            setIdentifyingColour(color_id);
            object->draw(true);
            ++color_id;
        }
    }
    glPopMatrix();

    if (wandMode == SELECT_COMMAND)
        drawCommand(true);

    int x = 0, y = 0;
    return projectIntoViewport(wand_position, &x, &y) ? readIdentifyingColour(x, y) : 0;
}

unsigned int Scene::pixelPickPass(const float view_position[3], const float view_direction[3],
                                  const float wand_position[3]) {
    // The state that the full pass leaves, whether or not anything is drawn.
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glLoadIdentity();

    int x = 0, y = 0;
    if (!projectIntoViewport(wand_position, &x, &y))
        return 0; // the pixel read names nothing, whatever is drawn

    // Outside a scissor box that someone else left, the full pass would read what the buffer
    // held before: only that pass gives the same answer.
    const GLboolean scissor = getGLBoolean(GL_SCISSOR_TEST);
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    if (scissor && !(x >= box[0] && x < box[0] + box[2] && y >= box[1] && y < box[1] + box[3]))
        return fullPickPass(view_position, view_direction, wand_position);

    // The objects that can cover the pixel, each with its own number.
    std::vector<std::pair<ScenarioObject*, unsigned int>>& drawn = pickCandidates;
    drawn.clear();
    glPushMatrix();
    applyViewTransform(view_position, view_direction);
    GLdouble view[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, view);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    const PixelFrustum frustum(view, projection, viewport, x, y);
    if (wandMode != SELECT_COMMAND) {
        unsigned int color_id = 1;
        double centre[3], half[3];
        for (ScenarioObject* object : qAsConst(scenarioObjectList)) {
            // An object in NONE draws nothing; one of unknown extent is always drawn.
            if (object->getDisplayState() != ScenarioObject::NONE &&
                (!object->getPickBox(centre, half) || frustum.mayCover(centre, half)))
                drawn.emplace_back(object, color_id);
            ++color_id;
        }
        if (drawn.empty()) {
            glPopMatrix();
            return 0; // nothing can cover the pixel: it stays the clear colour
        }
    }

    // Only the one pixel is cleared and drawn.
    glScissor(x, y, 1, 1);
    glEnable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    {
        // A model draws only its parts that can cover the pixel.
        const pickpixel::Scope pixel(&frustum.inClipCoordinates());
        for (const auto& entry : drawn) {
            setIdentifyingColour(entry.second);
            entry.first->draw(true);
        }
    }
    glPopMatrix();
    if (wandMode == SELECT_COMMAND)
        drawCommand(true);
    const unsigned int color_id = readIdentifyingColour(x, y);

    glScissor(box[0], box[1], box[2], box[3]);
    setGLBoolean(GL_SCISSOR_TEST, scissor);
    return color_id;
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
