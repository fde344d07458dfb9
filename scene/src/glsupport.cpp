// Helpers around OpenGL contexts and GLUT.
#include "glsupport.h"

#include <GL/freeglut.h>
#include <QGLContext>
#include <QHash>
#include <QOpenGLContext>
#include <atomic>
#include <mutex>

#include "contextcache.h"

namespace glsupport {

void ensureGlut() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (glutGet(GLUT_INIT_STATE))
            return;
        int argc = 1;
        char name[] = "scene";
        char* argv[] = {name, nullptr};
        glutInit(&argc, argv);
    });
}

void solidCube(double size) {
    ensureGlut();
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

void bitmapCharacter(void* font, int character) {
    ensureGlut();
    glutBitmapCharacter(font, character);
}

void* currentContextKey() {
    return const_cast<QGLContext*>(QGLContext::currentContext());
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
