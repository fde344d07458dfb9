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
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "lsansuppressions.h"

// The project's leak suppressions (tools/sanitizers/lsan.supp), built in, so that a target
// run by hand without LSAN_OPTIONS reports what the CI runs report.
extern "C" const char* __lsan_default_suppressions() {
    return fuzzsupport_lsan_suppressions;
}

namespace fuzzsupport {

namespace {
// Runs measure the readers, not the log.
void silenceDebugOutput() {
    QLoggingCategory::setFilterRules("default.debug=false\nqt.*=false");
}

// The arguments libFuzzer reads after LLVMFuzzerInitialize, and hands on to the processes of
// -fork and -minimize_crash.
std::vector<std::string> arguments;
std::vector<char*> argumentPointers;

// Paths of artifacts relative to the working directory the run started in, made absolute;
// without a prefix, artifacts go to that directory as libFuzzer would put them.
void artifactsWhereTheRunStarted(int* argc, char*** argv) {
    const std::string here = QDir::currentPath().toStdString() + "/";
    const std::string flags[] = {"-artifact_prefix=", "-exact_artifact_path="};
    bool prefixed = false;
    arguments.assign(*argv, *argv + *argc);
    for (size_t i = 1; i < arguments.size(); ++i)
        for (const std::string& flag : flags)
            if (arguments[i].compare(0, flag.size(), flag) == 0) {
                prefixed = prefixed || flag == flags[0];
                const std::string value = arguments[i].substr(flag.size());
                if (value.empty() || value[0] != '/')
                    arguments[i] = flag + here + value;
            }
    if (!prefixed)
        arguments.push_back(flags[0] + here);
    argumentPointers.clear();
    for (std::string& argument : arguments)
        argumentPointers.push_back(&argument[0]);
    argumentPointers.push_back(nullptr);
    *argc = int(arguments.size());
    *argv = argumentPointers.data();
}

QString& stageRoot() {
    static QString root;
    return root;
}

void removeStage() {
    if (!stageRoot().isEmpty())
        QDir(stageRoot()).removeRecursively();
}

// A crash ends the process without its exit handlers; a small process of its own, started
// here, waits for this one to end (its pipe's end closes then, however it ends) and removes
// the folder. It leaves this process's session and closes its files, so that neither an
// interrupt at the terminal nor a reader waiting for the output's end waits on it.
void removeWhenGone(const QString& folder) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return;
    const QByteArray path = QFile::encodeName(folder);
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        dup2(ends[0], 0);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 1);
        dup2(null, 2);
        close_range(3, ~0U, 0);
        execl("/bin/sh", "sh", "-c", "cat; exec rm -rf -- \"$0\"", path.constData(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ends[0]);
    // The writing end stays open, closed on exec, until this process ends.
}

} // namespace

void fail(const char* target, const char* why) {
    std::fprintf(stderr, "%s: %s\n", target, why);
    std::abort();
}

void setUp(int* argc, char*** argv, bool gui) {
    artifactsWhereTheRunStarted(argc, argv);
    static int appArgc = 1;
    static char name[] = "fuzz";
    static char* appArgv[] = {name, nullptr};
    static QCoreApplication* app =
        gui ? new QGuiApplication(appArgc, appArgv) : new QCoreApplication(appArgc, appArgv);
    Q_UNUSED(app);
    silenceDebugOutput();
}

QString stage() {
    // The globe tile is looked up two levels above the stage directory.
    static const QString path = [] {
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/fuzz-XXXXXX"));
        if (!dir.isValid()) {
            std::fprintf(stderr, "fuzz: no temporary folder\n");
            std::abort();
        }
        dir.setAutoRemove(false);
        stageRoot() = dir.path();
        std::atexit(removeStage);
        removeWhenGone(dir.path());
        const QString inside = dir.filePath("a/b");
        QDir().mkpath(inside);
        return inside;
    }();
    return path;
}

void writeFile(const QString& relativePath, const QByteArray& content) {
    const QString path = QDir::cleanPath(stage() + QLatin1Char('/') + relativePath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
}

InStage::InStage() : previous(QDir::currentPath()) {
    QDir::setCurrent(stage());
}

InStage::~InStage() {
    QDir::setCurrent(previous);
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
