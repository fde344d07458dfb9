// The reference host: loads a stage plug-in and drives it through the scene interface.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>
#include <memory>

#include "frameloop.h"
#include "input.h"
#include "options.h"
#include "pluginhost.h"
#include "renderview.h"
#include "sceneinterface.h"
#include "script.h"
#include "session.h"

namespace {
int fail(const QString& message) {
    std::fprintf(stderr, "stagehost: %s\n", qPrintable(message));
    return 1;
}
} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName("stagehost");

    HostOptions options;
    QString error;
    switch (parseHostOptions(app.arguments(), &options, &error)) {
    case ParseResult::ExitOk:
        return 0;
    case ParseResult::Error:
        return fail(error);
    case ParseResult::Run:
        break;
    }

    // A bad script is reported before anything is loaded.
    std::unique_ptr<Script> script;
    if (!options.script.isEmpty()) {
        script = std::make_unique<Script>();
        if (!script->load(options.script, options.deltaTime, &error))
            return fail(error);
    }

    PluginHost host;
    const QString pluginFile = PluginHost::resolve(options.plugin, options.pluginDirs);
    SceneInterface* scene = host.load(pluginFile);
    if (!scene)
        return fail(host.errorString());

    if (!options.stageDir.isEmpty() && !QDir::setCurrent(options.stageDir))
        return fail(QStringLiteral("cannot enter stage directory %1").arg(options.stageDir));

    scene->readSceneDefinition();

    RenderView view(options.size, options.window);
    if (!view.isValid() || !view.makeCurrent())
        return fail("cannot create an OpenGL context");
    scene->initializeScene();

    if (!options.scenario.isEmpty()) {
        QFile file(options.scenario);
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot open scenario %1").arg(options.scenario));
        if (!scene->readScene(&file)) {
            std::fprintf(stderr, "stagehost: cannot read scenario %s:\n%s\n",
                         qPrintable(options.scenario), qPrintable(scene->errorString()));
            return 1;
        }
    }

    // The start view: a move from the origin with heading 0 is absolute, then the turn.
    scene->moveViewPosition(options.view[0], options.view[1], options.view[2]);
    scene->rotateViewDirection(options.turn[0], options.turn[1], options.turn[2]);

    WandProjection wand;
    wand.fovy = options.fovy;
    wand.distance = options.wandDistance;
    wand.pixels = view.pixelSize();
    SceneInput input(scene, wand);
    for (const QString& command : qAsConst(options.commands))
        input.command(command);

    ContextFrame context(&view, Projection{options.fovy, options.zNear, options.zFar}, 1);
    FrameLoop loop(scene, {&context});

    int status = 0;
    if (options.window) {
        WindowSession session(options, &loop, &view, &input, script.get());
        status = session.run();
    } else {
        status = runHeadless(options, &loop, &input, script.get());
    }

    view.makeCurrent();
    delete scene->getQObject();
    view.doneCurrent();
    return status;
}
