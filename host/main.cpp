// The reference host: loads a stage plug-in and drives it through the scene interface.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <cstdio>
#include <memory>
#include <vector>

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
        if (!script->load(options.script, options.deltaTime, &error, options.contexts))
            return fail(error);
    }

    PluginHost host;
    const QString pluginFile = PluginHost::resolve(options.plugin, options.pluginDirs);
    SceneInterface* scene = host.load(pluginFile);
    if (!scene)
        return fail(host.errorString());
    std::printf("stagehost: stage plug-in %s\n",
                qPrintable(QFileInfo(host.loader().fileName()).absoluteFilePath()));
    std::fflush(stdout);

    if (!options.stageDir.isEmpty() && !QDir::setCurrent(options.stageDir))
        return fail(QStringLiteral("cannot enter stage directory %1").arg(options.stageDir));

    scene->readSceneDefinition();

    // One window per wall, side by side (hidden when headless), each with its own context.
    const int walls = options.contexts;
    std::vector<std::unique_ptr<RenderView>> views;
    QVector<RenderView*> viewList;
    QVector<double> headings;
    for (int wall = 0; wall < walls; ++wall) {
        QOpenGLContext* share =
            options.shareLists && wall > 0 ? views.front()->glContext() : nullptr;
        views.push_back(std::make_unique<RenderView>(options.size, false, share));
        RenderView* view = views.back().get();
        if (!view->isValid())
            return fail(
                QStringLiteral("cannot create OpenGL context %1 of %2").arg(wall + 1).arg(walls));
        if (share && !QOpenGLContext::areSharing(share, view->glContext()))
            return fail(QStringLiteral("OpenGL context %1 cannot share display lists with "
                                       "context 1; run without --share-lists")
                            .arg(wall + 1));
        headings << wallHeading(wall, walls, options.wallAngle);
        viewList << view;
        view->setTitle(walls == 1 ? QStringLiteral("stagehost: %1").arg(scene->getName())
                                  : QStringLiteral("stagehost: %1, wall %2 of %3")
                                        .arg(scene->getName())
                                        .arg(wall + 1)
                                        .arg(walls));
        if (options.window) {
            view->setPosition(wall * options.size.width(), 0);
            view->show();
        }
    }

    bool threads = !options.oneThread;
    if (threads && !QOpenGLContext::supportsThreadedOpenGL()) {
        std::printf("stagehost: this OpenGL driver cannot draw from several threads; every "
                    "context is drawn in turn on the main thread\n");
        threads = false;
    }
    std::vector<std::unique_ptr<ContextFrame>> frames;
    QVector<ContextFrame*> frameList;
    for (int wall = 0; wall < walls; ++wall) {
        frames.push_back(std::make_unique<ContextFrame>(
            viewList[wall], Projection{options.fovy, options.zNear, options.zFar, headings[wall]},
            wall + 1));
        frameList << frames.back().get();
    }
    FrameLoop loop(scene, frameList, threads);
    // Every exit from here on: the rendering threads stop and hand their contexts back, the
    // scene is deleted with a context current, then the contexts go with their windows.
    auto finish = [&](int status) {
        loop.stop();
        views.front()->makeCurrent();
        delete scene->getQObject();
        views.front()->doneCurrent();
        return status;
    };

    if (!loop.start(&error))
        return finish(fail(error));

    if (!options.scenario.isEmpty()) {
        QFile file(options.scenario);
        if (!file.open(QIODevice::ReadOnly))
            return finish(fail(QStringLiteral("cannot open scenario %1").arg(options.scenario)));
        if (!scene->readScene(&file)) {
            std::fprintf(stderr, "stagehost: cannot read scenario %s:\n%s\n",
                         qPrintable(options.scenario), qPrintable(scene->errorString()));
            return finish(1);
        }
    }

    // The start view: a move from the origin with heading 0 is absolute, then the turn.
    scene->moveViewPosition(options.view[0], options.view[1], options.view[2]);
    scene->rotateViewDirection(options.turn[0], options.turn[1], options.turn[2]);

    WandProjection wand;
    wand.fovy = options.fovy;
    wand.distance = options.wandDistance;
    wand.pixels = viewList.front()->pixelSize();
    SceneInput input(scene, wand, headings);
    for (const QString& command : qAsConst(options.commands))
        input.command(command);

    int status = 0;
    if (options.window) {
        WindowSession session(options, &loop, viewList, &input, script.get());
        status = session.run();
    } else {
        status = runHeadless(options, &loop, &input, script.get());
    }
    return finish(status);
}
