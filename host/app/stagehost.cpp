// StageHost: the steps of a run, from the script and the plug-in to the session.
#include "app/stagehost.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHostAddress>
#include <QOpenGLContext>
#include <QScreen>
#include <QTcpServer>
#include <QTemporaryFile>

#include "app/session.h"
#include "base/hostport.h"
#include "base/report.h"
#include "calls/recordingscene.h"
#include "calls/viewedscene.h"
#include "cluster/clusterlink.h"
#include "cluster/clustersync.h"
#include "config/strictcheck.h"
#include "dis/disfeed.h"
#include "geometry/projection.h"
#include "input/input.h"
#include "input/menucatalog.h"
#include "input/menuwatch.h"
#include "input/objectlabels.h"
#include "input/objectsearch.h"
#include "input/overlaystatus.h"
#include "input/scenariosave.h"
#include "input/script.h"
#include "input/viewer.h"
#include "live/livefeed.h"
#include "recording/recorder.h"
#include "recording/recordingfile.h"
#include "recording/replay.h"
#include "recording/videooutput.h"
#include "regularfile.h"
#include "rendering/contextframe.h"
#include "rendering/frameloop.h"
#include "rendering/renderview.h"
#include "sceneinterface.h"
#include "tracking/trackerfeed.h"

namespace {
// The host's own problems with the scene's files, on standard error; only errors or only
// warnings.
void reportProblems(const FileProblems& problems, FileProblem::Severity severity) {
    const QString kind = severity == FileProblem::Warning ? QStringLiteral("warning: ") : QString();
    for (const FileProblem& problem : problems)
        if (problem.severity == severity)
            reportProblem(kind + problem.text());
}
// The scale of the windows (where the layout puts them, as large as its screens) that lets
// them all fit the screen, keeping their aspect: 1 when they fit as they are.
double fittingScale(const QVector<QRect>& windows, const QSize& screen) {
    QRect reach;
    for (const QRect& window : windows)
        reach |= window;
    const int width = reach.right() + 1, height = reach.bottom() + 1;
    if (screen.isEmpty() || width <= 0 || height <= 0)
        return 1;
    return qMin(1.0, qMin(double(screen.width()) / width, double(screen.height()) / height));
}
} // namespace

StageHost::StageHost(const HostOptions& options)
    : options(options), scenarioPath(options.scenario) {}

StageHost::~StageHost() = default;

void StageHost::setReplay(RecordingReader* reader, const QString& shots) {
    replayReader = reader;
    recordedShotsDir = shots;
}

int StageHost::run() {
    QString error;
    if (!takeStandardInput(&error))
        return reportFailure(error);
    if (options.check)
        return runCheck();
    if (!startCluster(&error) || !loadLayout(&error) || !assignScreens(&error) ||
        !loadScript(&error) || !openPorts(&error) || !loadStage(&error))
        return reportFailure(error);
    if (link)
        checkClusterFiles();
    if (replayReader && !checkReplayFiles(&error))
        return reportFailure(error);
    if (!makeWalls(&error))
        return reportFailure(error);
    if (scene->getName() == QLatin1String("earthstage"))
        reportProblems(checkGlobeFiles(), FileProblem::Warning);
    makeFrameLoop();
    if (!loop->start(&error))
        return finish(reportFailure(error));
    if (!startRecording(&error) || !startVideo(&error))
        return finish(reportFailure(error));
    // Every process reads the scenario file itself: the files are known to be alike, so only
    // what changes the scenes later needs sending.
    if (recording)
        recording->setPaused(true);
    const bool read = readScenario(&error);
    if (recording)
        recording->setPaused(false);
    if (!read)
        return finish(reportFailure(error));
    if (link && link->rank() > 0)
        return finish(runFollower());
    if (replayReader)
        return finish(finishRecording(runReplay()));
    return finish(finishRecording(runSession()));
}

bool StageHost::loadLayout(QString* error) {
    if (options.screens.isEmpty())
        layout = wallLayout(options.contexts, options.wallAngle, options.fovy, options.size);
    else if (!loadScreenLayout(options.screens, options.size, &layout, error))
        return false;
    if (!options.stereo.isEmpty())
        parseStereoMode(options.stereo, &layout.stereo);
    if (options.headGiven)
        for (int i = 0; i < 3; ++i)
            layout.head.position[i] = options.head[i];
    return findOverlayScreen(error);
}

bool StageHost::findOverlayScreen(QString* error) {
    QStringList names;
    for (const LayoutScreen& screen : qAsConst(layout.screens))
        names << screen.name;
    if (!options.overlayScreen.isEmpty()) {
        overlayScreen = names.indexOf(options.overlayScreen);
        if (overlayScreen < 0) {
            *error = QStringLiteral("--overlay-screen \"%1\": no screen of that name; the "
                                    "screens are %2")
                         .arg(options.overlayScreen, names.join(", "));
            return false;
        }
        return true;
    }
    // The front: the screen named so, or the middle wall, which looks straight ahead.
    overlayScreen = names.indexOf(QStringLiteral("front"));
    if (overlayScreen < 0)
        overlayScreen = layout.namedFiles ? 0 : (names.size() - 1) / 2;
    return true;
}

bool StageHost::takeStandardInput(QString* error) {
    if (options.scenario != QLatin1String("-"))
        return true;
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly)) {
        *error =
            QStringLiteral("cannot read scenario from standard input: %1").arg(in.errorString());
        return false;
    }
    const QByteArray content = in.readAll();
    standardInput = std::make_unique<QTemporaryFile>();
    if (!standardInput->open() || standardInput->write(content) != content.size() ||
        !standardInput->flush()) {
        *error = QStringLiteral("cannot keep the scenario from standard input: %1")
                     .arg(standardInput->errorString());
        return false;
    }
    standardInput->close();
    scenarioPath = standardInput->fileName();
    return true;
}

bool StageHost::loadScript(QString* error) {
    // In a cluster run only rank 0 plays the script.
    if (options.script.isEmpty() || (link && link->rank() > 0))
        return true;
    script = std::make_unique<Script>();
    return script->load(options.script, options.deltaTime, error, layout.screens.size());
}

bool StageHost::openPorts(QString* error) {
    // Only the process that runs the session takes clients and the tracker.
    if (link && link->rank() > 0)
        return true;
    if (!options.trackerHost.isEmpty()) {
        tracker = std::make_unique<TrackerFeed>(layout.tracker);
        if (!tracker->start(options.trackerHost, options.trackerPort, error))
            return false;
        reportLines({QStringLiteral("tracker datagrams on udp %1")
                         .arg(hostPort(options.trackerHost, tracker->port()))});
    }
    // The live feed listens once the scene is read; a port in use is told before that.
    if (!options.listenHost.isEmpty() && options.listenPort != 0) {
        QTcpServer probe;
        if (!probe.listen(QHostAddress(options.listenHost), quint16(options.listenPort))) {
            *error = QStringLiteral("cannot listen on %1: %2")
                         .arg(hostPort(options.listenHost, options.listenPort),
                              probe.errorString());
            return false;
        }
    }
    return true;
}

bool StageHost::loadStage(QString* error) {
    if (!loadPlugin(error) || !enterStageDirectory(error) || !checkDefinitionFile(error))
        return false;
    // A definition the pre-scan refused could take the scene's reader without bound.
    if (!definition.unsafe)
        scene->readSceneDefinition();
    return true;
}

bool StageHost::loadPlugin(QString* error) {
    const QString file = PluginHost::resolve(options.plugin, options.pluginDirs);
    if (PluginHost::isName(options.plugin) && file == options.plugin) {
        const QStringList stages = PluginHost::stagesIn(options.pluginDirs);
        *error =
            QStringLiteral("unknown stage \"%1\"\n  stages found: %2\n  folders searched:\n    %3")
                .arg(options.plugin, stages.isEmpty() ? "none" : stages.join(", "),
                     PluginHost::distinctDirs(options.pluginDirs).join("\n    "));
        return false;
    }
    SceneInterface* loaded = plugin.load(file);
    if (!loaded) {
        *error = plugin.errorString();
        return false;
    }
    // The host follows the view through its calls, for the labels and the search.
    viewed = std::make_unique<ViewedScene>(loaded);
    scene = viewed.get();
    // Quiet in --check.
    reportLines({QStringLiteral("stage plug-in %1")
                     .arg(QFileInfo(plugin.loader().fileName()).absoluteFilePath())});
    return true;
}

bool StageHost::enterStageDirectory(QString* error) {
    if (!options.stageDir.isEmpty() && !QDir::setCurrent(options.stageDir)) {
        *error = QStringLiteral("cannot enter stage directory %1").arg(options.stageDir);
        return false;
    }
    return true;
}

bool StageHost::checkDefinitionFile(QString* error) {
    const QString path = definitionPath(scene->getName());
    definition = checkDefinition(path, QFileInfo(path).absoluteFilePath(), options.maxAttributes);
    reportProblems(definition.problems, FileProblem::Warning);
    if (!definition.failed())
        return true;
    reportProblems(definition.problems, FileProblem::Error);
    const QString where = QStringLiteral("the %1 scene reads its definition from %2 in the stage "
                                         "directory")
                              .arg(scene->getName(), path);
    if (options.keepGoing) {
        reportProblem(where + QStringLiteral("; going on %1 (--keep-going)")
                                  .arg(definition.unsafe
                                           ? QStringLiteral("without it")
                                           : QStringLiteral("with what the scene can read of it")));
        return true;
    }
    *error = QStringLiteral("cannot use the scene definition: %1 (--keep-going runs on as "
                            "far as the scene allows)")
                 .arg(where);
    return false;
}

int StageHost::runCheck() {
    QString error;
    if (!loadPlugin(&error) || !enterStageDirectory(&error))
        return reportFailure(error);
    const QString path = definitionPath(scene->getName());
    FileProblems problems;
    definition = checkDefinition(path, QFileInfo(path).absoluteFilePath(), options.maxAttributes);
    problems << definition.problems;
    if (options.strict && !definition.document.isEmpty())
        problems << strictDefinitionProblems(definition.document,
                                             QFileInfo(path).absoluteFilePath());
    if (!options.scenario.isEmpty()) {
        scenario =
            checkScenario(scenarioPath, options.scenario, definition, true, options.maxAttributes);
        problems << scenario.problems << checkTerrain(scenario, options.scenario);
        if (options.strict && scenario.read)
            problems << strictScenarioProblems(scenario.document, options.scenario,
                                               definition.document);
    }
    if (scene->getName() == QLatin1String("earthstage"))
        problems << checkGlobeFiles();
    for (const FileProblem& problem : qAsConst(problems))
        reportOutput(problem.text() + '\n');
    return problems.isEmpty() ? 0 : 1;
}

bool StageHost::makeWalls(QString* error) {
    // One window per screen, where the layout puts it (hidden when headless), each with its
    // own context.
    const int walls = layout.screens.size();
    const bool quad = layout.stereo == StereoMode::Quad;
    for (int wall = 0; wall < walls; ++wall)
        headings << (layout.namedFiles ? 0.0 : wallHeading(wall, walls, options.wallAngle));
    for (int wall : qAsConst(screensHere)) {
        const LayoutScreen& screen = layout.screens[wall];
        QOpenGLContext* share =
            options.shareLists && !views.empty() ? views.front()->glContext() : nullptr;
        views.push_back(std::make_unique<RenderView>(stereoSurfaceSize(layout.stereo, screen.size),
                                                     false, share, quad));
        RenderView* view = views.back().get();
        if (!view->isValid()) {
            *error =
                QStringLiteral("cannot create OpenGL context %1 of %2").arg(wall + 1).arg(walls);
            return false;
        }
        if (quad && !view->hasStereo()) {
            *error = QStringLiteral("--stereo quad needs left and right back buffers, and this "
                                    "OpenGL driver offers no stereo format (context %1); use "
                                    "side-by-side, top-bottom or anaglyph")
                         .arg(wall + 1);
            return false;
        }
        if (share && !QOpenGLContext::areSharing(share, view->glContext())) {
            *error = QStringLiteral("OpenGL context %1 cannot share display lists with "
                                    "context 1; run without --share-lists")
                         .arg(wall + 1);
            return false;
        }
        viewList << view;
        if (layout.namedFiles)
            view->setTitle(
                prefixed(QStringLiteral("%1, screen %2").arg(scene->getName(), screen.name)));
        else
            view->setTitle(prefixed(walls == 1 ? scene->getName()
                                               : QStringLiteral("%1, wall %2 of %3")
                                                     .arg(scene->getName())
                                                     .arg(wall + 1)
                                                     .arg(walls)));
    }
    if (options.window)
        showWindows();
    return true;
}

void StageHost::showWindows() {
    QVector<QRect> windows;
    for (int wall : qAsConst(screensHere))
        windows << QRect(layout.screens[wall].position,
                         stereoSurfaceSize(layout.stereo, layout.screens[wall].size));
    double scale = options.windowScale;
    if (scale <= 0) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        scale = screen ? fittingScale(windows, screen->geometry().size()) : 1.0;
        if (scale < 1) {
            QRect reach;
            for (const QRect& window : qAsConst(windows))
                reach |= window;
            reportLines({QStringLiteral("the windows reach %1 x %2 pixels, past the screen's %3 x "
                                        "%4: shown at %5 of their size (--window-scale sets it)")
                             .arg(reach.right() + 1)
                             .arg(reach.bottom() + 1)
                             .arg(screen->geometry().width())
                             .arg(screen->geometry().height())
                             .arg(scale, 0, 'f', 3)});
        }
    }
    for (int k = 0; k < windows.size(); ++k) {
        RenderView* view = viewList[k];
        if (scale != 1)
            view->resize(QSize(qMax(1, qRound(windows[k].width() * scale)),
                               qMax(1, qRound(windows[k].height() * scale))));
        view->setPosition(QPoint(qRound(windows[k].x() * scale), qRound(windows[k].y() * scale)));
        view->show();
    }
}

void StageHost::makeFrameLoop() {
    bool threads = !options.oneThread;
    if (threads && !QOpenGLContext::supportsThreadedOpenGL()) {
        reportLines({QStringLiteral("this OpenGL driver cannot draw from several threads; every "
                                    "context is drawn in turn on the main thread")});
        threads = false;
    }
    QVector<ContextFrame*> frameList;
    const Viewer viewer(layout);
    for (int wall : qAsConst(screensHere)) {
        frames.push_back(std::make_unique<ContextFrame>(
            viewList[frameList.size()], viewer.screenView(wall, options.zNear, options.zFar),
            wall + 1));
        frames.back()->setEyes(viewer.eyes());
        // Walls of --contexts follow their windows' sizes, as a headless run of that size draws
        // them; a layout's screens keep their physical aspect.
        if (!layout.namedFiles)
            frames.back()->followWindow(options.fovy, headings[wall]);
        frameList << frames.back().get();
    }
    // Rank 0 drives its scene through a recording of the calls, which the others replay; a
    // recorded run through the same recording, which the recorder writes.
    if ((link && link->rank() == 0) || (!options.record.isEmpty() && !link)) {
        recording = std::make_unique<RecordingScene>(scene);
        scene = recording.get();
    }
    loop = std::make_unique<FrameLoop>(scene, frameList, threads);
    // In a cluster only rank 0 has the overlay's text: it paints it on its first screen when
    // another process draws the overlay's.
    const int overlayContext = screensHere.indexOf(overlayScreen);
    loop->setOverlayContext(overlayContext < 0 && link && link->rank() == 0 ? 0 : overlayContext);
    if (layout.namedFiles || link) {
        // In a cluster run each process writes only its own screens' pictures, so walls are
        // named by their number in the whole layout.
        QStringList names;
        for (int wall : qAsConst(screensHere))
            names << (layout.namedFiles ? layout.screens[wall].name : QString::number(wall + 1));
        loop->setScreenNames(names);
    }
    if (link) {
        QVector<ScreenView> all;
        for (int wall = 0; wall < layout.screens.size(); ++wall)
            all << viewer.screenView(wall, options.zNear, options.zFar);
        loop->setLayoutScreens(screensHere, all);
        sync = std::make_unique<ClusterSync>(link.get(), loop.get(), scene, recording.get(),
                                             options.clusterTimeout);
    }
}

bool StageHost::readScenario(QString* error) {
    if (options.scenario.isEmpty())
        return true;
    // Objects of types that the definition does not declare, told before the scene reads.
    if (!scenario.read)
        scenario =
            checkScenario(scenarioPath, options.scenario, definition, false, options.maxAttributes);
    const FileProblems& problems = scenario.problems;
    reportProblems(problems, FileProblem::Warning);
    // What the scene would not notice: too many attributes, content after the root element.
    for (const FileProblem& problem : problems) {
        if (problem.severity == FileProblem::Error) {
            reportProblems(problems, FileProblem::Error);
            *error = QStringLiteral("cannot use scenario %1").arg(options.scenario);
            return false;
        }
    }
    // The scene reads the bytes that were checked; a file too large to check it reads itself.
    QBuffer checked(&scenario.document);
    QFile file;
    QIODevice* document = &checked;
    if (scenario.read) {
        checked.open(QIODevice::ReadOnly);
    } else {
        QString reason;
        if (!regularfile::open(&file, scenarioPath, {}, &reason)) {
            *error = QStringLiteral("cannot open scenario %1: %2").arg(options.scenario, reason);
            return false;
        }
        document = &file;
    }
    if (!scene->readScene(document)) {
        *error = QStringLiteral("cannot read scenario %1:\n%2")
                     .arg(options.scenario, scene->errorString());
        return false;
    }
    return true;
}

std::unique_ptr<ObjectLabels> StageHost::makeLabels() {
    if (!options.labels && !options.window && options.script.isEmpty())
        return nullptr;
    auto labels =
        std::make_unique<ObjectLabels>(scene, viewed.get(), loop.get(), options.labelField);
    labels->setShown(options.labels);
    return labels;
}

int StageHost::runSession() {
    // The start view: a move from the origin with heading 0 is absolute, then the turn.
    scene->moveViewPosition(options.view[0], options.view[1], options.view[2]);
    scene->rotateViewDirection(options.turn[0], options.turn[1], options.turn[2]);

    WandProjection wand;
    wand.fovy = options.fovy;
    wand.distance = options.wandDistance;
    wand.pixels = viewList.front()->pixelSize();
    SceneInput input(scene, wand, headings, options.speed);
    input.setViewer(Viewer(layout), !layout.namedFiles);
    input.setStartView(options.view, options.turn);

    // The host's overlay and its watch on the menu, updated around every scene update.
    MenuCatalog catalog;
    if (!definition.unsafe)
        catalog.readDefinition(definition.document);
    catalog.readScenario(scenario.document);
    scenario.document.clear();
    MenuWatch menu(scene, &input, catalog);
    OverlayStatus status(scene, &input, &menu, catalog, scene->getName());
    status.setShown(options.window || options.overlay);
    input.setOverlayStatus(&status);
    ObjectSearch search(scene, viewed.get(), &input);
    input.setObjectSearch(&search);
    status.setSearchLine([&search] { return search.line(); });
    // In the window L shows the labels and a script's labels line does, so they are at hand
    // there even when not asked for.
    std::unique_ptr<ObjectLabels> labels = makeLabels();
    if (labels)
        input.setObjectLabels(labels.get());
    ObjectLabels* labelList = labels.get();
    input.setKeyTaker([&search, &status, labelList](int key, const QString& text, bool down) {
        if (search.takeKey(key, text, down)) {
            if (search.isOpen())
                status.setShown(true);
            return true;
        }
        if (key != Qt::Key_L || !labelList)
            return false;
        if (down)
            labelList->setShown(!labelList->isShown());
        return true;
    });
    input.setNotices([&status](const QString& line) { status.notify(line); });
    menu.setPanel(overlayScreen, [&status](const QSize& pixels, const QStringList& entries) {
        return status.panelWithMenu(pixels, entries);
    });
    std::unique_ptr<LiveFeed> feed;
    if (options.follow || !options.listenHost.isEmpty() || !options.listenLocal.isEmpty()) {
        feed = std::make_unique<LiveFeed>(options, options.scenario, options.maxAttributes, scene,
                                          &input, catalog);
        QString error;
        if (!feed->start(&error))
            return reportFailure(error);
    }
    if (tracker) {
        TrackerFeed* feed = tracker.get();
        input.setTracker([feed](TrackedInput* reading) { return feed->take(reading); },
                         layout.tracker);
        status.setTrackerState([feed] { return feed->state(); });
    }
    std::unique_ptr<DisFeed> dis;
    if (options.disEnabled()) {
        // A cluster's other processes hear only the scene's interface calls: there the
        // entities always go by document.
        dis = std::make_unique<DisFeed>(options, scene, scene->getName() == "earthstage",
                                        &catalog, !sync);
        QString error;
        if (!dis->start(&error))
            return reportFailure(error);
        dis->setOverlayStatus(&status);
        reportLines({QStringLiteral("DIS on %1").arg(dis->where())});
    }
    // The scene written out at the end (--save-scenario) and when the window asks (W).
    ScenarioSaver saver(scene, catalog, options.saveScenario, options.shotsDir);
    // The frame's listeners, in the order they hear each hook: the input and the menu, the
    // live feed, the overlay that shows them all, the recorder and the video, which keep
    // what those made, and last the cluster, which sends the frame's calls once the others
    // have made theirs.
    // live feed, DIS, the labels, the overlay that shows them all, the scene's saving, and
    // last the cluster, which sends the frame's calls once the others have made theirs.
    loop->addListener(&input);
    loop->addListener(&menu);
    if (feed)
        loop->addListener(feed.get());
    if (dis)
        loop->addListener(dis.get());
    if (labels)
        loop->addListener(labels.get());
    loop->addListener(&status);
    if (recorder)
        loop->addListener(recorder.get());
    if (video)
        loop->addListener(video.get());
    loop->addListener(&saver);
    if (sync)
        loop->addListener(sync.get());
    status.paintIn(loop.get());

    for (const QString& command : qAsConst(options.commands))
        input.command(command);

    int result = 0;
    if (options.window) {
        WindowSession session(options, loop.get(), viewList, &input, script.get(), screensHere);
        session.setScenarioWriter([&saver] { saver.save(); });
        result = session.run();
    } else {
        result = runHeadless(options, loop.get(), &input, script.get(), feed.get(),
                             options.duration);
    }
    // The cluster's end and the features' closing lines, while the listeners still exist.
    loop->endSession();
    input.setTracker({}, layout.tracker);
    if (tracker) {
        tracker->readPending();
        reportLines({tracker->summary()});
    }
    return result == 0 && saver.failed() ? 1 : result;
}

int StageHost::finish(int status) {
    // A replay that could not start again has neither loop nor scene left.
    if (loop)
        loop->stop();
    if (scene) {
        views.front()->makeCurrent();
        delete scene->getQObject();
        views.front()->doneCurrent();
    }
    return status;
}
