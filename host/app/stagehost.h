// StageHost: one run of the host, from its options to the session's end.
#ifndef STAGEHOST_H
#define STAGEHOST_H

#include <QString>
#include <QVector>
#include <memory>
#include <vector>

#include "config/filecheck.h"
#include "config/options.h"
#include "config/pluginhost.h"
#include "config/screenlayout.h"

class ClusterLink;
class Recorder;
class RecordingReader;
class VideoSink;
class ProgressLine;
class Replay;
class ClusterSync;
class ContextFrame;
class QTemporaryFile;
class RecordingScene;
class FrameLoop;
class ObjectLabels;
class ViewedScene;
class RenderView;
class SceneInterface;
class Script;
class TrackerFeed;

// A bad script is refused before anything is loaded. Then the plug-in is loaded, the host
// checks the scene definition file itself (a missing or broken one ends the run unless
// --keep-going) and the scene reads it, every wall gets a view with its own context, set up on its
// rendering thread, the scenario is read, the viewer placed and the command strings sent, and the
// session runs, headless or in the windows.
class StageHost {
  public:
    explicit StageHost(const HostOptions& options);
    // A replay plays reader's frames; recordedShotsDir is where the recorded run's script
    // wrote its pictures (they move to --shots-dir when the replay is given one).
    void setReplay(RecordingReader* reader, const QString& recordedShotsDir);
    ~StageHost();

    // Returns the process's exit status; a failure has been reported on standard error.
    int run();

  private:
    // The screens: the layout file's, or the walls of --contexts; then --stereo and --head.
    bool loadLayout(QString* error);
    // The screen that paints the overlay: --overlay-screen's, or the front one.
    bool findOverlayScreen(QString* error);
    // --scenario -: standard input read whole into a temporary file, which the checks and
    // the scene then read like any scenario file.
    bool takeStandardInput(QString* error);
    bool loadScript(QString* error);
    // The tracker's port taken and the live feed's tried, so that a port in use is told
    // before the plug-in and the scene's files load.
    bool openPorts(QString* error);
    bool loadStage(QString* error);
    bool loadPlugin(QString* error);
    bool enterStageDirectory(QString* error);
    bool checkDefinitionFile(QString* error);
    // --check: the files' problems, each on a line of its own, and no drawing.
    int runCheck();
    bool makeWalls(QString* error);
    // Shows the walls' windows where the layout puts them, scaled by --window-scale, or
    // down to fit the screen when they would reach past it.
    void showWindows();
    void makeFrameLoop();
    bool readScenario(QString* error);
    int runSession();
    // Cluster runs: the link to the other processes, this one's screens, the files every
    // process must hold alike, and the run of a process other than rank 0.
    bool startCluster(QString* error);
    bool assignScreens(QString* error);
    void checkClusterFiles();
    int runFollower();
    // Recording, replay and video: the files a run reads (hashed for the cluster and the
    // recording), the recorder, a frame's pictures into the video, and the replay's run.
    QVector<QPair<QString, QString>> runFiles();
    bool startRecording(QString* error);
    bool checkReplayFiles(QString* error);
    bool startVideo(QString* error);
    int finishRecording(int status);
    int runReplay();
    // The replay of the recording from its first frame, its pictures written again.
    std::unique_ptr<Replay> makeReplay();
    // The window's jump back: the scene deleted and made again by the plug-in, set up in
    // the same contexts, the scenario read again and the recording from its start.
    Replay* restartReplay();
    QString replayedPicture(const QString& recorded) const;
    // The objects' labels for this run's frames: with --labels, in the window for L and with a
    // script for its labels lines.
    std::unique_ptr<ObjectLabels> makeLabels();
    // Every exit once the frame loop exists: the rendering threads stop and hand their
    // contexts back, and the scene is deleted with a context current, before the contexts
    // go with their windows.
    int finish(int status);

    const HostOptions& options;
    ScreenLayout layout;
    // The file that holds the scenario: options.scenario, or the copy of standard input.
    QString scenarioPath;
    std::unique_ptr<QTemporaryFile> standardInput;
    // The layout's screens that this process draws (all of them outside a cluster run).
    QVector<int> screensHere;
    int overlayScreen = 0; // in the layout
    std::unique_ptr<ClusterLink> link;
    std::unique_ptr<ViewedScene> viewed; // the plug-in's scene, its view followed
    std::unique_ptr<RecordingScene> recording;
    std::unique_ptr<ClusterSync> sync;
    std::unique_ptr<Recorder> recorder;
    std::unique_ptr<VideoSink> video;
    RecordingReader* replayReader = nullptr;
    QString recordedShotsDir;
    std::unique_ptr<Replay> replay;
    std::unique_ptr<ProgressLine> progress;
    std::unique_ptr<Script> script;
    std::unique_ptr<TrackerFeed> tracker;
    PluginHost plugin;
    DefinitionCheck definition;
    // The scenario's check, whose bytes the scene reads.
    ScenarioCheck scenario;
    SceneInterface* scene = nullptr;
    std::vector<std::unique_ptr<RenderView>> views;
    QVector<RenderView*> viewList;
    QVector<double> headings;
    std::vector<std::unique_ptr<ContextFrame>> frames;
    std::unique_ptr<FrameLoop> loop;
};

#endif
