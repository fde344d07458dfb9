// Tests of room configs: a bad config refused with its path in the document, the command line
// over the config, --print-config read back, and each example room run as it stands.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "casename.h"
#include "config/options.h"
#include "config/roomconfig.h"
#include "hostrun.h"

namespace {

// The source folder is pasted in at compile time as a string literal, so the example rooms are
// read straight from the source tree.
const QString rooms = QStringLiteral(STAGEVIEW_SOURCE_DIR "/examples/rooms");

// Puts a file under the test's temporary folder and returns its full path. The QFile closes as it
// goes out of scope, which flushes the bytes before a caller hands the path to the parser or to
// the host.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content) {
    const QString path = dir.filePath(name);
    // QFile does not create missing folders when it opens a file for writing, and a name may hold
    // one, as "printed/again.json" does.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
    return path;
}

// Runs the option parser inside the test process. The program's name goes in front, where a
// command line has it, so that callers list only the options.
ParseResult parse(const QStringList& arguments, HostOptions* options, QString* error) {
    return parseHostOptions(QStringList{"stagehost"} + arguments, options, error);
}

struct BadConfigCase {
    const char* name;
    QByteArray content;
    // Only the start of the message is compared, so a row can stop before text that it does not
    // pin down: NotJson ends ahead of the JSON parser's own reason, NestedTooDeep ahead of the
    // byte's number.
    const char* error; // after "<path>: "
};

// clang-format off
const BadConfigCase badConfigs[] = {
    {"NotJson", "{\"frames\": 3,}", "not a JSON document: "},
    {"AnArray", "[\"--frames\", \"3\"]", "the config needs to be a JSON object of options by their long names"},
    {"UnknownOption", "{\"frams\": 3}", "frams: not an option of the command line; did you mean \"frames\"?"},
    {"FarFromAnyOption", "{\"colourful\": true}", "colourful: not an option of the command line"},
    {"HelpIsNoRoomOption", "{\"help\": true}", "help: not an option of the command line"},
    {"ConfigInAConfig", "{\"config\": \"other.json\"}", "config: not an option of the command line"},
    {"SwitchAsText", "{\"window\": \"yes\"}", "window: needs true or false"},
    {"ValueAsSwitch", "{\"frames\": true}", "frames: needs a string or a number"},
    {"ArrayOfAOneValueOption", "{\"frames\": [1, 2]}", "frames: needs one string or number, not an array"},
    {"ObjectAsValue", "{\"command\": {\"a\": 1}}", "command: needs a string or a number, or an array of them"},
    {"BadElementOfAnArray", "{\"command\": [\"scene:Start simulation::0\", null]}", "command[1]: needs a string or a number"},
    {"ValueOutOfRange", "{\"frames\": 0}", "frames: --frames 0 is out of range: it needs a number of frames from 1 to 10000000"},
    {"ValueMisWritten", "{\"size\": \"large\"}", "size: --size needs WIDTHxHEIGHT in pixels, not \"large\""},
    {"NestedTooDeep", "{\"command\": [[[[[[[[[[\"x\"]]]]]]]]]]}", "not a config: arrays and objects nested deeper than 8 levels at byte"},
};
// clang-format on

class BadConfig : public ::testing::TestWithParam<BadConfigCase> {};

// The config is refused while the options are parsed, before any host is run. The expected message
// begins with the path just as it was given after --config, followed by the row's text.
TEST_P(BadConfig, IsRefusedWithItsPathInTheDocument) {
    const BadConfigCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = writeFile(dir, "room.json", c.content);
    HostOptions options;
    QString error;
    EXPECT_EQ(parse({"--config", path}, &options, &error), ParseResult::Error);
    EXPECT_TRUE(error.startsWith(path + ": " + c.error)) << qPrintable(error);
}

// Makes one test of each row in badConfigs, so a new refusal needs only a new row.
INSTANTIATE_TEST_SUITE_P(HostRoomConfig, BadConfig, ::testing::ValuesIn(badConfigs), CaseName());

// Here the message starts with "cannot open config" and the path comes after it, unlike a config
// that opens but holds something wrong, where the path comes first.
TEST(HostRoomConfig, AMissingConfigIsRefusedWithItsPath) {
    HostOptions options;
    QString error;
    EXPECT_EQ(parse({"--config", "/nonexistent/room.json"}, &options, &error), ParseResult::Error);
    EXPECT_TRUE(error.startsWith("cannot open config /nonexistent/room.json")) << qPrintable(error);
}

// A value the command line gives wins over the config's, a repeatable option's values too;
// the config's relative paths are from its own folder.
TEST(HostRoomConfig, TheCommandLineOverridesTheConfig) {
    QTemporaryDir dir;
    // The config sits in a subfolder so that "../data/harbour.xml" has a folder to climb out of.
    // None of the files it names is created: parsing resolves their paths and still returns Run.
    const QString path = writeFile(dir, "rooms/room.json", R"({
        "frames": 5, "fov": 30.5, "overlay": true, "share-lists": false,
        "scenario": "../data/harbour.xml", "screens": "wall.json", "stage-dir": "stage",
        "command": ["scene:Start simulation::0", "scene:Stop simulation::0"],
        "stage": "./plugins/libmine.so"})");
    HostOptions options;
    QString error;
    ASSERT_EQ(parse({"--config", path, "--frames", "7", "--command", "scene:Report::0"}, &options,
                    &error),
              ParseResult::Run)
        << qPrintable(error);
    EXPECT_EQ(options.frames, 7);
    EXPECT_DOUBLE_EQ(options.fovy, 30.5);
    EXPECT_TRUE(options.overlay);
    EXPECT_FALSE(options.shareLists);
    // The command line's list replaces the config's and is not added to it: one command is left,
    // not three.
    EXPECT_EQ(options.commands, QStringList{"scene:Report::0"});
    // The result is compared as text, so the path has to come out tidied: from the folder "rooms",
    // "../data/harbour.xml" becomes "data/harbour.xml" with no "rooms/.." left in it, and the
    // plug-in's "./" goes too.
    EXPECT_EQ(options.scenario, dir.filePath("data/harbour.xml"));
    EXPECT_EQ(options.screens, dir.filePath("rooms/wall.json"));
    EXPECT_EQ(options.stageDir, dir.filePath("rooms/stage"));
    EXPECT_EQ(options.plugin, dir.filePath("rooms/plugins/libmine.so"));

    // Without the command line's own, the config's commands, in order.
    ASSERT_EQ(parse({"--config", path}, &options, &error), ParseResult::Run) << qPrintable(error);
    // The same options object is parsed into a second time, so this also shows that the 7 and the
    // single command of the first parse do not linger.
    EXPECT_EQ(options.frames, 5);
    EXPECT_EQ(options.commands,
              (QStringList{"scene:Start simulation::0", "scene:Stop simulation::0"}));
}

// The options in force, printed as a config, read back give the same options in force.
TEST(HostRoomConfig, PrintConfigWritesAConfigThatReadsBackTheSame) {
    QTemporaryDir dir;
    const QString path = writeFile(dir, "room.json", R"({
        "frames": 4, "size": "320x200", "view": "1,2,3", "window": true,
        "scenario": "harbour.xml", "command": ["a", "b"]})");
    // The fov comes from the command line and the rest from the config, so the printed config has
    // to merge both sources.
    const HostRun first = runHost({"--config", path, "--fov", "50", "--print-config"});
    ASSERT_EQ(first.exitCode, 0) << qPrintable(first.err);
    // The copy goes into another folder on purpose. A scenario printed as the relative
    // "harbour.xml" would now resolve to "printed/harbour.xml", and the second printout would
    // differ from the first.
    const QString printed = writeFile(dir, "printed/again.json", first.out.toUtf8());
    const HostRun second = runHost({"--config", printed, "--print-config"});
    ASSERT_EQ(second.exitCode, 0) << qPrintable(second.err);
    EXPECT_EQ(second.out, first.out);
    // Equal printouts alone would not notice an option that both runs dropped, so a few entries
    // are looked for by their text. A number is printed as a string, a switch as true or false.
    for (const QString& part : {QString("\"fov\": \"50\""), QString("\"window\": true"),
                                "\"scenario\": \"" + dir.filePath("harbour.xml") + "\""})
        EXPECT_TRUE(first.out.contains(part)) << qPrintable(part) << "\n" << qPrintable(first.out);
    // Reads the printed config in-process as well, to check the values that it sets and not only
    // its text.
    HostOptions options;
    QString error;
    ASSERT_EQ(parse({"--config", printed}, &options, &error), ParseResult::Run)
        << qPrintable(error);
    EXPECT_EQ(options.frames, 4);
    EXPECT_DOUBLE_EQ(options.fovy, 50);
    EXPECT_EQ(options.commands, (QStringList{"a", "b"}));
}

// "fram" lacks two letters of "frames", "scenaro" and "stero" one each of theirs, and all three
// find their name. "colourful" resembles none of the list, so no name is offered.
TEST(HostRoomConfig, NearestNameMeetsSlipsButNotOtherWords) {
    const QStringList names{"frames", "scenario", "screens", "stereo", "window"};
    EXPECT_EQ(nearestName("fram", names), "frames");
    EXPECT_EQ(nearestName("scenaro", names), "scenario");
    EXPECT_EQ(nearestName("stero", names), "stereo");
    EXPECT_EQ(nearestName("colourful", names), "");
}

struct RoomCase {
    const char* name;
    const char* config;
    QStringList pictures; // that the script's "png room.png" writes
};

// Both rooms run the same script, yet the picture's name depends on the room: for the power wall
// "room.png" becomes "room-wall.png".
const RoomCase roomCases[] = {
    {"Desktop", "desktop.json", {"room.png"}},
    {"PowerWall", "powerwall.json", {"room-wall.png"}},
};

class ExampleRoom : public ::testing::TestWithParam<RoomCase> {};

// Each room runs as its config stands; only the pictures go to a folder of the test's.
TEST_P(ExampleRoom, RunsAsItStands) {
    const RoomCase& c = GetParam();
    QTemporaryDir dir;
    // The script draws two frames, writes the picture and then quits, which ends the run. The
    // picture's name is relative, so --shots-dir decides where it lands.
    const QString script = writeFile(dir, "room.script", "frames 2\npng room.png\nquit\n");
    const HostRun run = runHost(
        {"--config", rooms + "/" + c.config, "--script", script, "--shots-dir", dir.path()});
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    for (const QString& name : c.pictures) {
        const QImage picture(dir.filePath(name));
        // QImage is null when the file is missing or cannot be read, so the host's output is
        // printed to help tell why.
        ASSERT_FALSE(picture.isNull()) << qPrintable(name) << qPrintable(run.out);
        // A picture that merely loads is not enough: more than a tenth of its pixels must count as
        // covered, which for 800x600 would be over 48000.
        EXPECT_GT(coveredPixels(picture), picture.width() * picture.height() / 10)
            << qPrintable(name);
    }
}

INSTANTIATE_TEST_SUITE_P(HostRoomConfig, ExampleRoom, ::testing::ValuesIn(roomCases), CaseName());

} // namespace
