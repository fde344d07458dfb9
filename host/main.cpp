// The reference host: loads a stage plug-in and drives it through the scene interface.
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>

#include "pluginhost.h"
#include "renderview.h"
#include "sceneinterface.h"

namespace {

struct Options {
    QString plugin = QStringLiteral("basicstage");
    QStringList pluginDirs;
    QString scenario;
    QString stageDir;
    int frames = 1;
    QSize size{800, 600};
    QString output;
    bool window = false;
    double deltaTime = 1.0 / 60.0;
};

int fail(const QString& message) {
    std::fprintf(stderr, "stagehost: %s\n", qPrintable(message));
    return 1;
}

bool parseSize(const QString& text, QSize* size) {
    const QStringList parts = text.split('x');
    bool okW = false, okH = false;
    if (parts.size() != 2)
        return false;
    const int w = parts[0].toInt(&okW), h = parts[1].toInt(&okH);
    if (!okW || !okH || w <= 0 || h <= 0 || w > 16384 || h > 16384)
        return false;
    *size = QSize(w, h);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName("stagehost");

    QCommandLineParser parser;
    parser.setApplicationDescription("Loads a stage plug-in and shows a scenario.");
    parser.addHelpOption();
    QCommandLineOption pluginOpt({"p", "stage"}, "Stage plug-in: a name (basicstage, motionstage, earthstage) or a file path.", "plugin", "basicstage");
    QCommandLineOption pluginDirOpt("plugin-dir", "Extra directory to search for plug-ins.", "dir");
    QCommandLineOption scenarioOpt({"s", "scenario"}, "Scenario file to read.", "file");
    QCommandLineOption stageOpt({"d", "stage-dir"},
                                "Stage directory: where scene/<name>.scn and the files that "
                                "scenarios name are looked up.",
                                "dir");
    QCommandLineOption framesOpt({"n", "frames"}, "Number of frames to run (headless).", "count", "1");
    QCommandLineOption sizeOpt("size", "Image size WIDTHxHEIGHT.", "size", "800x600");
    QCommandLineOption outputOpt({"o", "output"}, "Write the last frame to this PNG file.", "file");
    QCommandLineOption windowOpt({"w", "window"}, "Show a window and run until it is closed.");
    parser.addOptions({pluginOpt, pluginDirOpt, scenarioOpt, stageOpt, framesOpt, sizeOpt,
                       outputOpt, windowOpt});
    parser.process(app);

    Options options;
    options.plugin = parser.value(pluginOpt);
    options.pluginDirs = parser.values(pluginDirOpt) + PluginHost::defaultPluginDirs();
    if (parser.isSet(scenarioOpt))
        options.scenario = QFileInfo(parser.value(scenarioOpt)).absoluteFilePath();
    if (parser.isSet(outputOpt))
        options.output = QFileInfo(parser.value(outputOpt)).absoluteFilePath();
    options.stageDir = parser.value(stageOpt);
    options.window = parser.isSet(windowOpt);
    bool ok = false;
    options.frames = parser.value(framesOpt).toInt(&ok);
    if (!ok || options.frames < 1)
        return fail("--frames needs a positive number");
    if (!parseSize(parser.value(sizeOpt), &options.size))
        return fail("--size needs WIDTHxHEIGHT");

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

    QImage last;
    for (int frame = 0; frame < options.frames; ++frame) {
        view.makeCurrent();
        view.setProjection(45.0, 0.1, 20000.0);
        scene->updatePointedScenarioObject();
        scene->updateScene(options.deltaTime);
        scene->drawScene();
        if (frame == options.frames - 1 && !options.output.isEmpty())
            last = view.grabBackBuffer();
        view.swapBuffers();
    }
    if (!options.output.isEmpty()) {
        if (!last.save(options.output, "PNG"))
            return fail(QStringLiteral("cannot write %1").arg(options.output));
        std::printf("wrote %s\n", qPrintable(options.output));
    }
    view.doneCurrent();
    delete scene->getQObject();
    return 0;
}
