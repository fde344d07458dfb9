// A program that writes the scene's debug lines under Qt's default message handler: it builds
// a scene in the stage directory given, reads its definition and the scenario "scenario.xml",
// issues a scene command, and streams one counted value through the debug stream. It prints
// on standard output how often that value was formatted. With "--filter" it first installs a
// category filter that switches the default category's debug output off.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <cstdio>
#include <cstring>

#include "logging.h"
#include "scene.h"

namespace {

int formatted = 0;

// A value whose streaming is counted: it is formatted only when the line is written.
struct Counted {};

QDebug operator<<(QDebug debug, const Counted&) {
    ++formatted;
    return debug << "counted value";
}

QLoggingCategory::CategoryFilter previousFilter = nullptr;

void defaultDebugOff(QLoggingCategory* category) {
    if (previousFilter)
        previousFilter(category);
    if (std::strcmp(category->categoryName(), "default") == 0)
        category->setEnabled(QtDebugMsg, false);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: debuglines <stage dir> [--filter]\n");
        return 2;
    }
    if (argc > 2 && std::strcmp(argv[2], "--filter") == 0)
        previousFilter = QLoggingCategory::installFilter(defaultDebugOff);
    if (!QDir::setCurrent(QString::fromLocal8Bit(argv[1])))
        return 2;

    Scene scene;
    scene.readSceneDefinition();
    QFile scenario(QStringLiteral("scenario.xml"));
    if (!scenario.open(QIODevice::ReadOnly) || !scene.readScene(&scenario))
        return 3;
    scene.processCommand(QStringLiteral("scene:Start simulation"));
    SCENE_DEBUG() << "value: " << Counted();

    std::printf("formatted %d\n", formatted);
    return 0;
}
