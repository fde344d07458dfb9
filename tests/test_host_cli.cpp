// Tests of the host's command line and its output, running the host: help, version, no
// display, unknown stages, warnings and how much of the scene's debug output shows.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "hostrun.h"
#include "interaction_stage.h"

namespace {

// Starts the host as a child process and checks what a user at a terminal would see: exit status,
// standard output, standard error and the log file. The command line tests strip or replace the
// display in a copied environment, to show which answers come before a display is needed. The
// plug-in tests choose the program and its working directory through runIn, because both bear on
// which file a stage name finds. The output tests share the small stage in Quiet and look for one
// known debug line to tell quiet, verbose and logged runs apart.
QProcessEnvironment withoutDisplay() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    // This variable selects Qt's platform plug-in. A value left by the caller, such as offscreen,
    // would make the results depend on where the tests are run.
    environment.remove("QT_QPA_PLATFORM");
    return environment;
}

QProcessEnvironment withDisplay(const QString& display) {
    // Starting from the stripped environment keeps the caller's platform choice out here too, so
    // DISPLAY alone differs.
    QProcessEnvironment environment = withoutDisplay();
    environment.insert("DISPLAY", display);
    return environment;
}

// The help's entries, one per option: its lines from the one that names it.
QStringList helpEntries(const QString& help) {
    // Qt wraps long descriptions, so an option can span several lines. A line that starts with two
    // spaces and a dash opens an entry; other non-blank lines are trimmed and joined to the last
    // one with a single space. "Default:" at the end of one line and its value on the next thus
    // become "Default: value", which the caller can search for.
    QStringList entries;
    const QStringList lines = help.split('\n');
    bool inOptions = false;
    for (const QString& line : lines) {
        if (line == "Options:") {
            inOptions = true;
            continue;
        }
        // The usage text before the heading is skipped, so a dash there cannot open an entry.
        if (!inOptions)
            continue;
        if (line.startsWith("  -"))
            entries << line;
        else if (!entries.isEmpty() && !line.trimmed().isEmpty())
            entries.last() += ' ' + line.trimmed();
    }
    return entries;
}

TEST(HostCommandLine, HelpNeedsNoDisplayAndShowsEveryDefault) {
    const HostRun run = runHost({"--help"}, withoutDisplay());
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_TRUE(run.out.contains("Usage:")) << qPrintable(run.out);
    const QStringList entries = helpEntries(run.out);
    // Guards the loop below: if the help's format changed and no entries were found, the loop
    // would check nothing and still pass.
    ASSERT_GT(entries.size(), 25) << qPrintable(run.out);
    int shown = 0;
    for (const QString& entry : entries) {
        // Qt's own help and version options have nothing to default.
        if (entry.contains(QRegularExpression("--(help|help-all|version) ")))
            continue;
        EXPECT_TRUE(entry.contains("Default: ")) << qPrintable(entry);
        // Counts the entries that were really checked, so that the skip above cannot quietly
        // swallow most of them.
        ++shown;
    }
    EXPECT_GE(shown, 25);
    for (const char* option : {"--speed <distance>", "--verbose", "--log <file>"})
        EXPECT_TRUE(run.out.contains(option)) << option;
}

TEST(HostCommandLine, VersionNeedsNoDisplay) {
    for (const char* option : {"--version", "-v"}) {
        const HostRun run = runHost({option}, withoutDisplay());
        ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
        // The version is joined to the literal at compile time, and the whole output is compared,
        // so any further line on standard output fails.
        EXPECT_EQ(run.out, "stagehost " STAGEVIEW_VERSION "\n") << option;
    }
}

// Qt's X platform would abort without a display; the host says what it needs and how to get
// it, and ends with status 1. Mistakes in the options come first.
TEST(HostCommandLine, WithoutADisplaySaysHowToGetOne) {
    // Three cases follow: DISPLAY unset, DISPLAY naming a server that does not answer, and a bad
    // option together with no display.
    HostRun run = runHost({"--frames", "2"}, withoutDisplay());
    EXPECT_EQ(run.exitCode, 1) << qPrintable(run.err);
    EXPECT_TRUE(run.err.contains("stagehost: needs an X display, even headless, and DISPLAY is "
                                 "not set: set DISPLAY to a running X server"))
        << qPrintable(run.err);
    EXPECT_TRUE(run.err.contains("xvfb-run")) << qPrintable(run.err);

    // The number is high so that a server is unlikely to be running there.
    run = runHost({}, withDisplay(":987"));
    EXPECT_EQ(run.exitCode, 1) << qPrintable(run.err);
    EXPECT_TRUE(run.err.contains("cannot connect to DISPLAY :987")) << qPrintable(run.err);
    EXPECT_TRUE(run.err.contains("xvfb-run")) << qPrintable(run.err);

    run = runHost({"--frames", "0"}, withoutDisplay());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("stagehost: --frames 0 is out of range")) << qPrintable(run.err);
    // With two things wrong at once, only the option is reported, which shows that options are
    // checked before the display.
    EXPECT_FALSE(run.err.contains("X display")) << qPrintable(run.err);
}

TEST(HostCommandLine, AnUnknownStageListsTheStagesAndFolders) {
    const HostRun run = runHost({"--stage", "nosuchstage", "--plugin-dir", "/nonexistent/dir"});
    EXPECT_EQ(run.exitCode, 1) << qPrintable(run.err);
    EXPECT_TRUE(run.err.contains("stagehost: unknown stage \"nosuchstage\""))
        << qPrintable(run.err);
    // The names are expected in alphabetical order, so a new stage that sorts before motionstage
    // changes this text.
    EXPECT_TRUE(run.err.contains("stages found: basicstage, earthstage, motionstage"))
        << qPrintable(run.err);
    const int folders = run.err.indexOf("folders searched:");
    // An assertion rather than an expectation, because the position is the base of the comparisons
    // below and -1 would make them meaningless.
    ASSERT_GE(folders, 0) << qPrintable(run.err);
    // indexOf gives -1 for text that is absent, so being greater than the heading's position
    // proves both that the folder is listed and that it comes after the heading.
    EXPECT_GT(run.err.indexOf("/nonexistent/dir"), folders);
    EXPECT_GT(run.err.indexOf(STAGEVIEW_PLUGIN_BUILD_DIR), folders) << qPrintable(run.err);
}

// Runs the host at program (a copy, or the one built) in the working directory dir.
HostRun runIn(const QString& program, const QString& dir, const QStringList& arguments) {
    QProcess process;
    // Relative paths in the arguments, such as "./basicstage", are resolved by the child against
    // this directory. The environment is inherited unchanged.
    process.setWorkingDirectory(dir);
    process.start(program, arguments);
    return finishProcess(process);
}

// A host copied out of the build tree, as an installed and moved one, finds no plug-in there.
TEST(HostPlugins, AHostOutsideTheBuildTreeNeverLoadsItsPlugins) {
    QTemporaryDir dir;
    // QFile::copy does not create folders, so bin has to exist first.
    QDir().mkpath(dir.filePath("bin"));
    const QString copy = dir.filePath("bin/stagehost");
    ASSERT_TRUE(QFile::copy(STAGEVIEW_HOST, copy));
    const HostRun run = runIn(copy, dir.path(), {"--stage", "basicstage", "--frames", "1"});
    EXPECT_EQ(run.exitCode, 1) << qPrintable(run.out + run.err);
    EXPECT_TRUE(run.err.contains("stagehost: unknown stage \"basicstage\"")) << qPrintable(run.err);
    const int folders = run.err.indexOf("folders searched:");
    ASSERT_GE(folders, 0) << qPrintable(run.err);
    // The copy's own folder must be listed, which shows that the search follows the program's
    // location.
    EXPECT_GT(run.err.indexOf(dir.filePath("bin")), folders) << "next to the program";
    // Both streams are searched for the build folder, as the host names a plug-in it has loaded on
    // standard output and the folders it searched on standard error.
    EXPECT_FALSE(run.err.contains(STAGEVIEW_PLUGIN_BUILD_DIR)) << qPrintable(run.err);
    EXPECT_FALSE(run.out.contains(STAGEVIEW_PLUGIN_BUILD_DIR)) << qPrintable(run.out);
}

// A stage name is looked up in the plug-in folders alone; a value with a slash is a path.
TEST(HostPlugins, AFileNamedLikeTheStageDoesNotShadowItButAPathNamesTheFile) {
    QTemporaryDir dir;
    // A decoy with the bare stage name lies in the working directory, where a careless lookup
    // would find it first.
    QFile file(dir.filePath("basicstage"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a plug-in");
    file.close();
    // The directory holds the decoy and no scene definition, hence --keep-going.
    const QStringList run1 = {"--frames", "1", "--keep-going", "--stage-dir", dir.path()};
    const HostRun byName =
        runIn(STAGEVIEW_HOST, dir.path(), QStringList{"--stage", "basicstage"} + run1);
    EXPECT_EQ(byName.exitCode, 0) << qPrintable(byName.err);
    EXPECT_TRUE(byName.out.contains(QStringLiteral("stagehost: stage plug-in %1/libbasicstage.so")
                                        .arg(STAGEVIEW_PLUGIN_BUILD_DIR)))
        << qPrintable(byName.out);

    // The slash makes the same file a path, so the host must try the decoy and fail on its
    // contents.
    const HostRun byPath =
        runIn(STAGEVIEW_HOST, dir.path(), QStringList{"--stage", "./basicstage"} + run1);
    EXPECT_EQ(byPath.exitCode, 1);
    EXPECT_TRUE(byPath.err.contains("cannot read plug-in metadata of ./basicstage"))
        << qPrintable(byPath.err);
}

// The base class is constructed before the members, so the stage is ready when the scenario's
// initializer calls write. A test can then use the scenario's path as soon as it has a Quiet.
struct Quiet : HostStage {
    Quiet() : HostStage(interaction::definition()) {}
    const QString scenario =
        write("scenario.xml", interaction::scenario({{"v1", "vehicle", 0, 0, -10, 1}}));
};

// Stands for the scene's debug output as a whole: the tests take its presence or absence in a
// stream as the sign of whether that output got through.
const char* const dumpLine = "Scene::Scene()";

// The scene's debug output stays off the terminal by default; warnings show all the same.
TEST(HostOutput, KeepsTheScenesDebugOutputQuietButShowsWarnings) {
    Quiet stage;
    // An angle with a single wall is pointless on purpose, as it provokes a warning without
    // stopping the run.
    const HostRun run = runHost(stage.arguments(stage.scenario, {"--wall-angle", "30"}));
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_FALSE(run.err.contains(dumpLine)) << qPrintable(run.err);
    EXPECT_FALSE(run.err.contains("scenarioObjectType:vehicle")) << qPrintable(run.err);
    EXPECT_TRUE(run.err.contains("stagehost: warning: --wall-angle does nothing with one wall"))
        << qPrintable(run.err);
    EXPECT_TRUE(run.out.contains("stagehost: stage plug-in")) << "the host's own lines stay";
}

TEST(HostOutput, ShowsTheScenesDebugOutputWhenVerbose) {
    Quiet stage;
    // Differs from the quiet run in --verbose, and the same two debug lines must now appear.
    const HostRun run = runHost(stage.arguments(stage.scenario, {"--verbose"}));
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_TRUE(run.err.contains(dumpLine)) << qPrintable(run.err);
    EXPECT_TRUE(run.err.contains("scenarioObjectType:vehicle")) << qPrintable(run.err);
}

TEST(HostOutput, WritesTheDebugOutputAndTheWarningsToTheLogFile) {
    Quiet stage;
    const QString log = stage.path("host.log");
    // The script's quit ends the windowed run, and --frames is there to provoke the warning looked
    // for below.
    const HostRun run = runHost(
        stage.arguments(stage.scenario, {"--log", log, "--window", "--frames", "2", "--script",
                                         stage.write("run.script", "frame\nquit\n")}));
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    // Logging does not imply --verbose: the debug lines go to the file and stay off the terminal,
    // while the warning must reach both.
    EXPECT_FALSE(run.err.contains(dumpLine)) << qPrintable(run.err);
    const QString warning = "stagehost: warning: --frames does nothing with --window";
    EXPECT_TRUE(run.err.contains(warning)) << qPrintable(run.err);
    // The file is read after runHost has returned with the host's exit status.
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(log);
    const QString logged = QString::fromLocal8Bit(file.readAll());
    EXPECT_TRUE(logged.contains(dumpLine)) << qPrintable(logged.left(2000));
    EXPECT_TRUE(logged.contains("scenarioObjectType:vehicle"));
    EXPECT_TRUE(logged.contains(warning));
}

TEST(HostOutput, RefusesALogFileItCannotWrite) {
    Quiet stage;
    // The parent folder does not exist, so opening the file fails even for root, whom file
    // permissions would not stop.
    const HostRun run =
        runHost(stage.arguments(stage.scenario, {"--log", "/nonexistent/dir/host.log"}));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("stagehost: cannot write the log file /nonexistent/dir/host.log"))
        << qPrintable(run.err);
}

} // namespace
