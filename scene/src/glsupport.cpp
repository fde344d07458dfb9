// Helpers around OpenGL contexts and GLUT.
#include "glsupport.h"

#include <GL/freeglut.h>
#include <QHash>
#include <QOpenGLContext>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>

#include "contextcache.h"
#include "qtcompat.h"

// Last: Xlib's macros (None, Bool, Status, ...) would clash with the Qt headers.
#include <X11/Xlib.h>

namespace glsupport {

namespace {

// Whether glutInit can get through: freeglut opens the display that DISPLAY names and ends
// the process when it cannot, or when that display has no GLX extension.
bool glutDisplayUsable() {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    int opcode = 0, event = 0, error = 0;
    const bool glx = XQueryExtension(display, "GLX", &opcode, &event, &error);
    XCloseDisplay(display);
    return glx;
}

// Set once, inside ensureGlut's call_once, which orders it before every reader.
bool glutUsable = false;

} // namespace

bool ensureGlut() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (glutGet(GLUT_INIT_STATE)) {
            glutUsable = true;
            return;
        }
        if (!glutDisplayUsable()) {
            std::fprintf(stderr,
                         "WARNING: GLUT cannot use display \"%s\": the command menu is drawn "
                         "without labels\n",
                         XDisplayName(nullptr));
            return;
        }
        int argc = 1;
        char name[] = "scene";
        char* argv[] = {name, nullptr};
        glutInit(&argc, argv);
        glutUsable = true;
    });
    return glutUsable;
}

void solidCube(double size) {
    if (!ensureGlut()) {
        solidCubeTriangles(size);
        return;
    }
    static std::atomic<bool> warmed{false};
    if (!warmed.load(std::memory_order_acquire)) {
        static std::mutex firstUse;
        std::lock_guard<std::mutex> guard(firstUse);
        if (!warmed.load(std::memory_order_relaxed)) {
            glutSolidCube(size);
            warmed.store(true, std::memory_order_release);
            return;
        }
    }
    glutSolidCube(size);
}

void unitCubeFaces() {
    static const GLfloat corners[8][3] = {
        {-0.5f, 0.5f, 0.5f},  {-0.5f, -0.5f, 0.5f},  {0.5f, -0.5f, 0.5f},  {0.5f, 0.5f, 0.5f},
        {-0.5f, 0.5f, -0.5f}, {-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}};
    static const GLfloat normals[6][3] = {{0, 0, 1}, {0, 0, -1}, {-1, 0, 0},
                                          {1, 0, 0}, {0, 1, 0},  {0, -1, 0}};
    static const int faces[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {4, 5, 1, 0},
                                    {3, 2, 6, 7}, {4, 0, 3, 7}, {1, 5, 6, 2}};
    for (int face = 0; face < 6; ++face) {
        glBegin(GL_QUADS);
        glNormal3fv(normals[face]);
        for (int corner : faces[face])
            glVertex3fv(corners[corner]);
        glEnd();
    }
}

void solidCubeTriangles(double size) {
    // Eight corners; six faces (+z, +x, +y, -x, -y, -z), each a quadrilateral a, b, c, d
    // counter-clockwise from outside, cut into the triangles a, b, c and a, c, d.
    static const GLfloat corners[8][3] = {
        {0.5f, 0.5f, 0.5f},   {-0.5f, 0.5f, 0.5f}, {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f},
        {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}, {-0.5f, -0.5f, -0.5f}};
    static const GLfloat faceNormals[6][3] = {{0, 0, 1},  {1, 0, 0},  {0, 1, 0},
                                              {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
    static const int faces[6][4] = {{0, 1, 2, 3}, {0, 3, 4, 5}, {0, 5, 6, 1},
                                    {1, 6, 7, 2}, {7, 4, 3, 2}, {4, 7, 6, 5}};
    static const int split[6] = {0, 1, 2, 0, 2, 3};

    // Every face has corners of its own, so that each carries the face's normal.
    GLfloat vertices[24][3], normals[24][3];
    GLushort indices[36];
    const GLfloat scale = GLfloat(size);
    for (int face = 0; face < 6; ++face) {
        for (int corner = 0; corner < 4; ++corner) {
            for (int axis = 0; axis < 3; ++axis) {
                vertices[face * 4 + corner][axis] = scale * corners[faces[face][corner]][axis];
                normals[face * 4 + corner][axis] = faceNormals[face][axis];
            }
        }
        for (int k = 0; k < 6; ++k)
            indices[face * 6 + k] = GLushort(face * 4 + split[k]);
    }

    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, vertices);
    glNormalPointer(GL_FLOAT, 0, normals);
    glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, indices);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
}

void bitmapCharacter(void* font, int character) {
    if (ensureGlut())
        glutBitmapCharacter(font, character);
}

int bitmapText(void* font, const QByteArray& text) {
    if (text.isEmpty() || !ensureGlut())
        return 0;
    GLint valid = GL_FALSE;
    glGetIntegerv(GL_CURRENT_RASTER_POSITION_VALID, &valid);
    if (!valid)
        return 0;
    GLfloat raster[4];
    glGetFloatv(GL_CURRENT_RASTER_POSITION, raster);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // A glyph may start a little left of the raster position: a margin of the largest font's
    // height keeps every glyph that can touch the viewport.
    const float margin = 24;
    const float right = float(viewport[0]) + float(viewport[2]) + margin;
    const int most = std::max(0, int(viewport[2]) + int(margin));
    float x = raster[0];
    int drawn = 0;
    for (const char c : text) {
        if (x >= right || drawn >= most)
            break;
        const unsigned char character = static_cast<unsigned char>(c);
        glutBitmapCharacter(font, character);
        x += float(glutBitmapWidth(font, character));
        ++drawn;
    }
    return drawn;
}

void* currentContextKey() {
    return qtcompat::currentContext();
}

namespace {
// A standard mutex, so that ThreadSanitizer follows it.
std::mutex numbersMutex;
QHash<QOpenGLContext*, int> contextNumbers;
int lastNumber = 0;
} // namespace

int currentContextNumber() {
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context)
        return 0;
    return ContextCache(contextNumbers, numbersMutex).findOrBuildLocked(context, [](int) {
        return ++lastNumber;
    });
}

void whenCurrentContextDestroyed(QObject* receiver, std::function<void()> forget) {
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context)
        return;
    if (receiver)
        QObject::connect(context, &QOpenGLContext::aboutToBeDestroyed, receiver, forget,
                         Qt::DirectConnection);
    else
        QObject::connect(context, &QOpenGLContext::aboutToBeDestroyed, forget);
}

} // namespace glsupport
