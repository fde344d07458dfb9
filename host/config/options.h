// HostOptions: the host's command line, one struct per feature, parsed and checked.
#ifndef OPTIONS_H
#define OPTIONS_H

#include <QSize>
#include <QString>
#include <QStringList>

#include "base/attributescan.h"

const int maxContexts = 16;
const double defaultSpeed = 2.0;
const qint64 defaultMaxDocument = 256LL * 1024 * 1024;
const double defaultMessageDeadline = 10.0;
// Bytes of "selected" lines one client may leave unread before it is closed.
const qint64 defaultMaxClientOutput = 4LL * 1024 * 1024;
// Seconds a cluster run waits for another process before it ends the job.
const double defaultClusterTimeout = 10.0;
// Videos: frames a second, and the H.264 encoder's constant rate factor (0 lossless to 51).
const int defaultVideoFps = 30;
const int defaultVideoCrf = 23;

// The run: the stage and its files, headless or in a window, its frames, script and pictures.
struct RunOptions {
    QString plugin = QStringLiteral("basicstage");
    QStringList pluginDirs;
    QString scenario; // absolute path, or empty
    QString stageDir; // working directory of the scene, or empty for the current one
    QString script;   // absolute path of a script of timed input, or empty
    QString shotsDir; // where relative PNG names of a script go (absolute)
    QString output;   // absolute path of the last frame's PNG, or empty
    QStringList commands;
    int frames = 1;
    bool framesGiven = false; // --frames was given
    bool window = false;
    double deltaTime = 1.0 / 60.0;
    bool verbose = false;  // the scene's debug output on standard error
    QString logFile;       // absolute path of a file for the scene's debug output, or empty
    bool overlay = false;  // headless: paint the overlay into the pictures too
    QString overlayScreen; // the screen the overlay is painted on, or empty: the front one
    bool labels = false;   // the objects' labels, from the start
    QString labelField;    // the field the labels show, or empty: the identifier
};

// The viewer: where it starts, what it sees and how far the wand and its moves reach.
struct ViewOptions {
    float view[3] = {0, 0, 0};
    float turn[3] = {0, 0, 0};
    double fovy = 45.0;
    double zNear = 0.1;
    double zFar = 20000.0;
    double wandDistance = 4.0;
    double speed = defaultSpeed; // how far a wheel step moves the viewer
};

// The screens, their contexts and the head.
struct ScreenOptions {
    QSize size{800, 600};
    int contexts = 1; // walls: one OpenGL context and one rendering thread each
    bool shareLists = false;
    double wallAngle = 0;       // degrees between neighbouring walls
    bool oneThread = false;     // draw every context in turn on the main thread
    QString screens;            // absolute path of a screen layout file, or empty: the walls
    QString stereo;             // --stereo's mode by name, or empty: the layout's
    bool headGiven = false;     // --head was given
    double head[3] = {0, 0, 0}; // the head in tracker space
    double windowScale = 0;     // --window-scale, or 0: windows larger than the screen fit it
};

// Recording, replay and video (host/recording): the run recorded, a recording played back,
// the frames as H.264 video, and what a recording keeps of the command line.
struct RecordingOptions {
    QStringList arguments;      // the command line after the program's name, as given
    QString workingDir;         // where the command line was given
    QString record;             // absolute path of the recording to write, or empty
    QString replay;             // absolute path of a recording to play back, or empty
    bool replayAnyway = false;  // play on although a file differs from the recording's
    bool shotsDirGiven = false; // --shots-dir was given (a replay writes its pictures there)
    QString video;              // absolute path of the video to write (.mp4), or empty
    int videoFps = defaultVideoFps;
    int videoCrf = defaultVideoCrf;
};

// The live feed: whether it follows the scenario file, its clients and their documents' limits.
struct LiveOptions {
    bool follow = false; // re-read the scenario file when it changes
    QString listenHost;  // TCP address to take clients on, or empty
    int listenPort = 0;
    QString listenLocal;                     // local socket name to take clients on, or empty
    qint64 maxDocument = defaultMaxDocument; // bytes of a scenario document at most
    double messageDeadline = defaultMessageDeadline; // seconds a message may stay half-sent
    // Bounds of what clients may make the live feed hold.
    qint64 maxPending = 2 * defaultMaxDocument;      // bytes of unfinished documents of all clients
    qint64 maxClientOutput = defaultMaxClientOutput; // unread bytes of lines to one client
};

// The optical tracker's datagrams.
struct TrackerOptions {
    QString trackerHost; // UDP address to take tracker datagrams on, or empty
    int trackerPort = 0;
};

// A cluster run.
struct ClusterOptions {
    bool cluster = false; // one of several processes under mpirun
    double clusterTimeout = defaultClusterTimeout;
};

// The checks of the scene's files and their limits.
struct CheckOptions {
    bool check = false;     // check the definition, scenario and terrain files, then exit
    bool keepGoing = false; // run on after a definition that cannot be read
    bool strict = false;    // --check reports what the scene would pass over too
    int maxAttributes = defaultMaxAttributes; // attributes of one element at most
};

// Runs that end by the clock, the scene written out, and DIS: --duration, --save-scenario and
// the --dis options.
const int defaultDisExercise = 1;
const double defaultDisTimeout = 12.0; // the standard's 5 s heartbeat times 2.4

// How a run may end and what it leaves behind.
struct EndOptions {
    double duration = 0;  // headless: seconds of wall-clock time to run, or 0
    QString saveScenario; // absolute path to write the scene's objects to at the end, or empty
};

// Joining a DIS exercise.
struct DisOptions {
    QString disHost; // UDP address to take PDUs on (a multicast group is joined), or empty
    int disPort = 0;
    int disExercise = defaultDisExercise;
    QString disTypes; // absolute path of the type mapping file, or empty: every entity, untyped
    bool disOriginGiven = false;
    double disOrigin[3] = {0, 0, 0}; // latitude, longitude (degrees), altitude (metres)
    double disScale = 1.0;           // scene units per metre
    double disTimeout = defaultDisTimeout;
    bool disEnabled() const { return !disHost.isEmpty(); }
};

// The whole command line: every feature's options, each handed to the part that uses it.
struct HostOptions : RunOptions,
                     ViewOptions,
                     ScreenOptions,
                     LiveOptions,
                     TrackerOptions,
                     ClusterOptions,
                     CheckOptions,
                     EndOptions,
                     DisOptions,
                     RecordingOptions {};

enum class ParseResult { Run, ExitOk, Error };

// Parses the arguments (argv with the program name first), after the options of a --config
// file that the command line does not give itself. On Error, *error says why; on ExitOk the
// help text, the version or the options in force (--print-config) have been printed. Options that
// do nothing in the chosen mode are named in *warnings, when given.
ParseResult parseHostOptions(const QStringList& arguments, HostOptions* options, QString* error,
                             QStringList* warnings = nullptr);

// "stagehost <version>".
QString hostVersion();

#endif
