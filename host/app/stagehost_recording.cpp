// StageHost with a recording: the files hashed, the recorder, the video, and a replay's run.
#include "app/stagehost.h"

#include <QDir>
#include <QFileInfo>
#include <functional>

#include "base/escape.h"
#include "base/report.h"
#include "calls/recordingscene.h"
#include "calls/viewedscene.h"
#include "cluster/clusterlink.h"
#include "config/filehashes.h"
#include "recording/recorder.h"
#include "recording/recordingfile.h"
#include "recording/replay.h"
#include "recording/replayoptions.h"
#include "recording/replaywindow.h"
#include "recording/videooutput.h"
#include "rendering/contextframe.h"
#include "rendering/frameloop.h"
#include "rendering/renderview.h"
#include "rendering/wallimages.h"
#include "sceneinterface.h"

// Ties a run to its recording, and a replay to the run it repeats. The list made here names the
// files a run rests on: their hashes go into a new recording's header, and a replay compares that
// header with the files as they are now. In a replay, the Replay and after it the video listen to
// the frame loop, which is stepped here or by a window. A jump back in the window tears down the
// scene and the loop and builds new ones. Setup failures come back as an error text, later ones as
// the exit status.
QVector<QPair<QString, QString>> StageHost::runFiles() {
    QVector<QPair<QString, QString>> files{
        {QStringLiteral("stage plug-in"), plugin.loader().fileName()},
        {QStringLiteral("scene definition"), definitionPath(scene->getName())}};
    if (!options.screens.isEmpty())
        files << qMakePair(QStringLiteral("screen layout"), options.screens);
    if (!options.scenario.isEmpty()) {
        files << qMakePair(QStringLiteral("scenario"), scenarioPath);
        // The check that the scene's reading then takes over, so the file is read once.
        if (!scenario.read)
            scenario = checkScenario(scenarioPath, options.scenario, definition, false,
                                     options.maxAttributes);
        if (!scenario.terrain.isEmpty())
            files << qMakePair(QStringLiteral("terrain"), scenario.terrain);
    }
    return files;
}

// True also means that there is nothing to record: no --record, or a cluster rank above 0, since
// rank 0 writes the file.
bool StageHost::startRecording(QString* error) {
    if (options.record.isEmpty() || (link && link->rank() > 0))
        return true;
    if (options.scenario == QLatin1String("-")) {
        *error = QStringLiteral("--record needs a scenario file, not standard input: the replay "
                                "reads it again");
        return false;
    }
    // In a cluster run the pictures are among the calls that rank 0 sends already.
    recorder = std::make_unique<Recorder>(recording.get(), loop.get(), !link);
    if (!recorder->open(options.record, recordingHeader(options, hashFiles(runFiles())), error)) {
        // finishRecording() takes a recorder that exists for one that was opened, so a failed one
        // must not stay.
        recorder.reset();
        return false;
    }
    reportLines({QStringLiteral("recording to %1").arg(options.record)});
    return true;
}

// Passes the run's status through unless a file cannot be finished. A failure of the recorder does
// not keep the video from being finished.
int StageHost::finishRecording(int status) {
    QString error;
    if (recorder && !recorder->finish(&error))
        status = reportFailure(error);
    if (video && !video->failed() && !video->finish(&error))
        status = reportFailure(error);
    // A video that failed during the run was skipped above; here the exit status still comes to
    // tell of it.
    if (video && video->failed())
        status = 1;
    video.reset();
    return status;
}

// runFiles() goes by this run's options, so the files compared are the ones this replay would use.
// An empty text means that they match.
bool StageHost::checkReplayFiles(QString* error) {
    const QString changed = changedFile(replayReader->header().files, hashFiles(runFiles()));
    if (changed.isEmpty())
        return true;
    if (options.replayAnyway) {
        reportWarning(changed + QStringLiteral("; playing it anyway (--replay-anyway)"));
        return true;
    }
    *error = changed + QStringLiteral(": the replay stops (--replay-anyway plays it regardless)");
    return false;
}

bool StageHost::startVideo(QString* error) {
    if (options.video.isEmpty() || (link && link->rank() > 0))
        return true;
    // For a path like clips/a/run, the folder clips/a is made with its missing parents before the
    // sink is created.
    if (!QFileInfo(QFileInfo(options.video).absolutePath()).isDir() &&
        !QDir().mkpath(QFileInfo(options.video).absolutePath())) {
        *error = QStringLiteral("cannot write video %1: cannot make its folder").arg(options.video);
        return false;
    }
    video =
        std::make_unique<VideoSink>(loop.get(), options.video, options.videoFps, options.videoCrf);
    return true;
}

QString StageHost::replayedPicture(const QString& recorded) const {
    if (!options.shotsDirGiven)
        return recorded;
    // Pictures inside the recorded run's folder for them move to the replay's.
    const QString relative = QDir(recordedShotsDir).relativeFilePath(recorded);
    // With the recorded folder /run/shots, the picture /run/shots/a/1.png keeps its part a/1.png
    // below the new folder. /run/other/2.png gives ../other/2.png, which would lead out of the new
    // folder, so just 2.png is kept.
    return QDir(options.shotsDir)
        .absoluteFilePath(relative.startsWith(QLatin1String("..")) ? QFileInfo(recorded).fileName()
                                                                   : relative);
}

std::unique_ptr<Replay> StageHost::makeReplay() {
    auto made = std::make_unique<Replay>(replayReader, scene, loop.get());
    made->setPictureWriter([this](const QString& path) {
        // The pictures' lines go under the progress line, which comes back with the frame.
        if (progress)
            progress->clear();
        return writeWallImages(loop->images(), replayedPicture(path), WriteFailure::Stops,
                               loop->screenNames())
            .isEmpty();
    });
    return made;
}

// The order matters: the session ends and the loop stops while the scene is still there, and the
// scene is deleted before the loop and the frames go. The pointer returned belongs to the member
// replay and lasts until the next restart; null means a failure that is reported already.
Replay* StageHost::restartReplay() {
    loop->endSession();
    loop->stop();
    // The scene's destructor may free rendering resources, which needs a current context.
    views.front()->makeCurrent();
    delete scene->getQObject();
    views.front()->doneCurrent();
    scene = nullptr;
    loop.reset();
    frames.clear();
    // The plug-in makes a new root scene once the last one is gone.
    QObject* root = plugin.loader().instance();
    SceneInterface* loaded = root ? qobject_cast<SceneInterface*>(root) : nullptr;
    QString error;
    if (!loaded) {
        reportFailure(QStringLiteral("cannot start the replay again: the plug-in gives no new "
                                     "scene"));
        return nullptr;
    }
    viewed = std::make_unique<ViewedScene>(loaded);
    scene = viewed.get();
    scene->readSceneDefinition();
    makeFrameLoop();
    // The chain stops at the first failure, so error tells of that step. Opening the recording
    // again lets the new replay read it from the start.
    if (!loop->start(&error) || !readScenario(&error) ||
        !replayReader->open(options.replay, &error)) {
        reportFailure(error);
        return nullptr;
    }
    replay = makeReplay();
    loop->addListener(replay.get());
    return replay.get();
}

// The video is not finished here on any path; that is left to finishRecording(). With a window,
// the session's status is returned and no statistics are printed.
int StageHost::runReplay() {
    replay = makeReplay();
    const RecordingReader::Extent extent = replayReader->extent();
    reportLines({QStringLiteral("replaying %1: %2 frames, %3 s, recorded by %4")
                     .arg(options.replay)
                     .arg(extent.frames)
                     .arg(extent.seconds, 0, 'f', 1)
                     .arg(escapedText(replayReader->header().host))});
    // The replay gives each frame its calls first; the video keeps what was drawn.
    loop->addListener(replay.get());
    if (video)
        loop->addListener(video.get());
    if (options.window) {
        // A jump back starts again; not with a video, which has no way back.
        std::function<Replay*()> restart;
        if (!video)
            restart = [this] { return restartReplay(); };
        ReplayWindow session(replay.get(), viewList, extent.frames, extent.seconds, restart);
        const int status = session.run();
        // loop is null here when restartReplay() got no new scene from the plug-in.
        if (loop)
            loop->endSession();
        return status;
    }
    if (video)
        progress = std::make_unique<ProgressLine>(extent.frames);
    QString error;
    Replay::Result result;
    // A video failure breaks off with result still at Frame, so the test for Failed below does not
    // apply and the one for the video gives the status 1.
    while ((result = replay->step(&error)) == Replay::Frame) {
        if (progress)
            progress->frameDone(replay->frames());
        if (video && video->failed())
            break;
    }
    if (progress)
        progress->finish();
    loop->endSession();
    if (loop->stats().frames() > 0)
        reportLines(loop->stats().summary());
    if (result == Replay::Failed)
        return reportFailure(error);
    if (video && video->failed())
        return 1;
    if (!replayReader->ended())
        reportWarning(QStringLiteral("recording %1 ends after frame %2 without its end block: "
                                     "the recorded run was cut short")
                          .arg(options.replay)
                          .arg(replay->frames()));
    // The recorded run's last picture, when it kept its last frame for it.
    if (!options.output.isEmpty() && replay->lastKept()) {
        QStringList reasons;
        const QStringList failed = writeWallImages(
            loop->images(), options.output, WriteFailure::Stops, loop->screenNames(), &reasons);
        if (!failed.isEmpty())
            return reportFailure(
                QStringLiteral("cannot write %1: %2").arg(failed.first(), reasons.first()));
    }
    return 0;
}
