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
    float view[3] = {0, 0, 0};
    float turn[3] = {0, 0, 0};
    double fovy = 45.0;
    double zNear = 0.1;
    double zFar = 20000.0;
};

bool parseTriple(const QString& text, float* out) {
    const QStringList parts = text.split(',');
    if (parts.size() != 3)
        return false;
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        out[i] = parts[i].toFloat(&ok);
        if (!ok)
            return false;
    }
    return true;
}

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
    QCommandLineOption viewOpt("view", "Start the viewer at X,Y,Z in scene coordinates.", "x,y,z");
    QCommandLineOption turnOpt("turn", "Turn the viewer by PITCH,HEADING,ROLL degrees at start.",
                               "p,h,r");
    QCommandLineOption fovOpt("fov", "Vertical field of view in degrees.", "degrees", "45");
    QCommandLineOption nearOpt("near", "Near clipping distance.", "distance", "0.1");
    QCommandLineOption farOpt("far", "Far clipping distance.", "distance", "20000");
    parser.addOptions({pluginOpt, pluginDirOpt, scenarioOpt, stageOpt, framesOpt, sizeOpt,
                       outputOpt, windowOpt, viewOpt, turnOpt, fovOpt, nearOpt, farOpt});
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
    if (parser.isSet(viewOpt) && !parseTriple(parser.value(viewOpt), options.view))
        return fail("--view needs X,Y,Z");
    if (parser.isSet(turnOpt) && !parseTriple(parser.value(turnOpt), options.turn))
        return fail("--turn needs PITCH,HEADING,ROLL");
    bool fovOk = false, nearOk = false, farOk = false;
    options.fovy = parser.value(fovOpt).toDouble(&fovOk);
    options.zNear = parser.value(nearOpt).toDouble(&nearOk);
    options.zFar = parser.value(farOpt).toDouble(&farOk);
    if (!fovOk || !nearOk || !farOk || options.fovy <= 0 || options.fovy >= 180 ||
        options.zNear <= 0 || options.zFar <= options.zNear)
        return fail("--fov, --near and --far need 0 < fov < 180 and 0 < near < far");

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

    QImage last;
    for (int frame = 0; frame < options.frames; ++frame) {
        view.makeCurrent();
        view.setProjection(options.fovy, options.zNear, options.zFar);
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
