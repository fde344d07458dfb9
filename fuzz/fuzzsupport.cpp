// Shared set-up of the fuzz targets.
#include "fuzzsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace fuzzsupport {

namespace {
// Runs measure the readers, not the log.
void silenceDebugOutput() {
    QLoggingCategory::setFilterRules("default.debug=false\nqt.*=false");
}

} // namespace

QString setUp(bool gui) {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app =
        gui ? new QGuiApplication(argc, argv) : new QCoreApplication(argc, argv);
    Q_UNUSED(app);
    static QTemporaryDir* dir = new QTemporaryDir;
    // The globe tile is looked up two levels above the stage directory.
    static const QString stage = [] {
        const QString path = dir->filePath("a/b");
        QDir().mkpath(path);
        QDir::setCurrent(path);
        return path;
    }();
    silenceDebugOutput();
    return stage;
}

void writeFile(const QString& relativePath, const QByteArray& content) {
    QDir().mkpath(QFileInfo(relativePath).absolutePath());
    QFile file(relativePath);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
}

void currentContext(int calls) {
    // Kept to the end of the process: destroyed by the exit handlers, after Qt's thread
    // storage, they would crash.
    static QOffscreenSurface* surface = nullptr;
    static QOpenGLContext* context = nullptr;
    static int count = 0;
    if (!surface) {
        surface = new QOffscreenSurface;
        QSurfaceFormat format;
        format.setProfile(QSurfaceFormat::CompatibilityProfile);
        format.setVersion(2, 1);
        surface->setFormat(format);
        surface->create();
    }
    if (!context || ++count % calls == 0) {
        delete context;
        context = new QOpenGLContext;
        context->setFormat(surface->format());
        if (!context->create() || !context->makeCurrent(surface)) {
            // Without a context the drawing would not be exercised at all.
            std::fprintf(stderr, "fuzz: no OpenGL context\n");
            std::abort();
        }
    }
}

} // namespace fuzzsupport
