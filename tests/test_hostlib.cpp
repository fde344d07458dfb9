// Tests of the host's library in-process: options, scripts, wall geometry and wall images.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

#include "input/input.h"
#include "input/navigation.h"
#include "input/menuplacement.h"
#include "input/script.h"
#include "inputlog.h"
#include "geometry/projection.h"
#include "rendering/wallimages.h"
#include "config/options.h"
#include "config/pluginhost.h"

namespace {

// A table's cases print, and are named, by their name column.
template <class Case> auto operator<<(std::ostream& os, const Case& c) -> decltype(os << c.name) {
    // The decltype in the return type drops this template from overload resolution for types
    // without a streamable name member, so it can sit in the unnamed namespace beside the case
    // structs without catching other types. GoogleTest finds it by argument-dependent lookup when
    // it prints the parameter of a failed case.
    return os << c.name;
}

// Passed as the last argument of the INSTANTIATE_TEST_SUITE_P calls. GoogleTest accepts only ASCII
// letters, digits and underscores here and refuses duplicates within one instantiation, so a new
// row needs a name column that is a unique, identifier-like word.
template <class Case> std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

// Puts an entry for the program's name in front, as a real command line has, so that the tables
// hold arguments only. It passes no list for warnings; OptionWarning calls parseHostOptions itself
// to get them.
ParseResult parse(const QStringList& arguments, HostOptions* options, QString* error) {
    return parseHostOptions(QStringList{"stagehost"} + arguments, options, error);
}

// One command line and what must come of it. The error column is a fragment searched for inside
// the message, so a row may give the whole sentence or just its beginning. The --far rows check it
// against a given --near as well as against the default: 0.05 is refused because it is not beyond
// 0.1, though --near is not on that command line.
struct OptionCase {
    const char* name;
    QStringList arguments;
    // Being a plain pointer, it can tell "accepted" (null) from an expected text without a further
    // column.
    const char* error; // null: accepted
};

// clang-format off
const OptionCase optionCases[] = {
    {"UnknownOption", {"--nosuch"}, "nosuch"},
    {"StrayArgument", {"extra"}, "unexpected argument extra"},
    {"ZeroFrames", {"--frames", "0"}, "--frames 0 is out of range: it needs a number of frames from 1 to 10000000"},
    {"TooManyFrames", {"--frames", "20000000"}, "--frames 20000000 is out of range"},
    {"FramesInWords", {"--frames", "two"}, "--frames needs a whole number, not \"two\""},
    {"FractionalFrames", {"--frames", "1.5"}, "--frames needs a whole number, not \"1.5\""},
    {"SizeWithoutHeight", {"--size", "800"}, "--size needs WIDTHxHEIGHT in pixels, not \"800\""},
    {"SizeInWords", {"--size", "wide"}, "--size needs WIDTHxHEIGHT in pixels"},
    {"ZeroWidth", {"--size", "0x600"}, "--size 0x600 is out of range: it needs a width and a height from 1 to 16384 pixels"},
    {"SizeTooWide", {"--size", "16385x10"}, "--size 16385x10 is out of range"},
    {"LargestSize", {"--size", "16384x16384"}, nullptr},
    {"ViewOfTwoNumbers", {"--view", "1,2"}, "--view needs X,Y,Z, not \"1,2\""},
    {"ViewNotFinite", {"--view", "1,inf,3"}, "--view 1,inf,3 is out of range: it needs finite numbers"},
    {"TurnInWords", {"--turn", "a,b,c"}, "--turn needs PITCH,HEADING,ROLL, not \"a,b,c\""},
    {"ZeroFov", {"--fov", "0"}, "--fov 0 is out of range: it needs more than 0 and less than 180 degrees"},
    {"HalfCircleFov", {"--fov", "180"}, "--fov 180 is out of range"},
    {"FovInWords", {"--fov", "wide"}, "--fov needs a number of degrees, not \"wide\""},
    {"ZeroNear", {"--near", "0"}, "--near 0 is out of range: it needs a distance more than 0"},
    {"NearInWords", {"--near", "close"}, "--near needs a distance, not \"close\""},
    {"FarAtNear", {"--near", "5", "--far", "5"}, "--far 5 is out of range: it needs a distance beyond --near (5)"},
    {"FarBeforeTheDefaultNear", {"--far", "0.05"}, "--far 0.05 is out of range: it needs a distance beyond --near (0.1)"},
    {"FarJustBeyondNear", {"--near", "5", "--far", "5.001", "--fov", "179.9"}, nullptr},
    {"NegativeDeltaTime", {"--delta-time=-0.1"}, "--delta-time -0.1 is out of range: it needs 0 seconds or more"},
    {"DeltaTimeInWords", {"--delta-time", "soon"}, "--delta-time needs a number of seconds, not \"soon\""},
    {"ZeroDeltaTime", {"--delta-time", "0"}, nullptr},
    {"ZeroWandDistance", {"--wand-distance", "0"}, "--wand-distance 0 is out of range: it needs a distance more than 0"},
    {"NoContexts", {"--contexts", "0"}, "--contexts 0 is out of range: it needs a number of walls from 1 to 16"},
    {"TooManyContexts", {"--contexts", "17"}, "--contexts 17 is out of range: it needs a number of walls from 1 to 16"},
    {"ContextsInWords", {"--contexts", "two"}, "--contexts needs a whole number, not \"two\""},
    {"SixteenContexts", {"--contexts", "16"}, nullptr},
    {"WallAngleTooLarge", {"--wall-angle", "200"}, "--wall-angle 200 is out of range: it needs degrees from -180 to 180"},
    {"WallAngleTooSmall", {"--wall-angle=-180.5"}, "--wall-angle -180.5 is out of range"},
    {"WallAngleNotANumber", {"--wall-angle", "nan"}, "--wall-angle nan is out of range"},
    {"WallAngleInWords", {"--wall-angle", "wide"}, "--wall-angle needs a number of degrees, not \"wide\""},
    {"HalfTurnWallAngle", {"--wall-angle=-180"}, nullptr},
    {"UnknownStereoMode", {"--stereo", "interlaced"}, "--stereo needs none, quad, side-by-side, top-bottom, anaglyph, not \"interlaced\""},
    {"HeadOfTwoNumbers", {"--head", "1,2"}, "--head needs x,y,z in metres, not \"1,2\""},
    {"HeadNotFinite", {"--head", "1,inf,2"}, "--head 1,inf,2 is out of range: it needs finite numbers"},
    {"ZeroSpeed", {"--speed", "0"}, "--speed 0 is out of range: it needs a distance more than 0, up to 1e9"},
    {"EndlessSpeed", {"--speed", "inf"}, "--speed inf is out of range"},
    {"SpeedInWords", {"--speed", "fast"}, "--speed needs a distance, not \"fast\""},
    {"SmallSpeed", {"--speed", "0.001"}, nullptr},
    {"LogWithoutFile", {"--log"}, "Missing value after '--log'"},
    {"FollowWithoutScenario", {"--follow"}, "--follow needs a scenario file (--scenario)"},
    {"FollowStandardInput", {"-s", "-", "--follow"}, "--follow needs a scenario file (--scenario)"},
    {"NegativeMaxAttributes", {"--max-attributes", "-1"}, "--max-attributes -1 is out of range: it needs attributes from 0 to 2147483647"},
    {"MaxAttributesInWords", {"--max-attributes", "many"}, "--max-attributes needs a whole number of attributes, not \"many\""},
    {"ZeroMaxAttributes", {"--max-attributes", "0"}, nullptr},
    {"ListenPortInWords", {"--listen", "127.0.0.1:web"}, "--listen needs HOST:PORT with a whole port number, not \"127.0.0.1:web\""},
    {"ListenPortTooLarge", {"--listen", "65536"}, "--listen 65536 is out of range: it needs a port from 0 to 65535"},
    {"ListenHostByName", {"--listen", "somehost:5000"}, "--listen needs a numeric host address, not \"somehost:5000\""},
    {"ListenOnAnyFreePort", {"--listen", ":0"}, nullptr},
    {"ZeroMaxDocument", {"--max-document", "0"}, "--max-document 0 is out of range: it needs bytes from 1 to 2147483647"},
    {"MaxDocumentInWords", {"--max-document", "big"}, "--max-document needs a whole number of bytes, not \"big\""},
    {"ZeroMessageDeadline", {"--message-deadline", "0"}, "--message-deadline 0 is out of range: it needs seconds more than 0, up to 86400"},
    {"ZeroMaxPending", {"--max-pending", "0"}, "--max-pending 0 is out of range: it needs bytes from 1 to 1125899906842624"},
    {"FractionalMaxPending", {"--max-pending", "1.5"}, "--max-pending needs a whole number of bytes, not \"1.5\""},
    {"HugeMaxClientOutput", {"--max-client-output", "1e300"}, "--max-client-output 1e300 is out of range: it needs bytes from 1 to 1125899906842624"},
    {"TrackerWithoutUdp", {"--tracker", "5000"}, "--tracker needs udp:PORT or udp:HOST:PORT, not \"5000\""},
    {"TrackerOverTcp", {"--tracker", "tcp:5000"}, "--tracker needs udp:PORT or udp:HOST:PORT, not \"tcp:5000\""},
    {"TrackerWithoutPort", {"--tracker", "udp:"}, "--tracker needs udp:HOST:PORT with a whole port number, not \"udp:\""},
    {"TrackerPortInWords", {"--tracker", "udp:10.0.0.1:dt"}, "--tracker needs udp:HOST:PORT with a whole port number, not \"udp:10.0.0.1:dt\""},
    {"TrackerPortTooLarge", {"--tracker", "udp:70000"}, "--tracker udp:70000 is out of range: it needs a port from 0 to 65535"},
    {"TrackerHostByName", {"--tracker", "udp:tracker:5000"}, "--tracker needs a numeric host address, not \"udp:tracker:5000\""},
    {"TrackerOnAnyFreePort", {"--tracker", "udp:0"}, nullptr},
};
// clang-format on

class OptionCheck : public ::testing::TestWithParam<OptionCase> {};

// Runs both sorts of row: an accepted one must give Run and leave the error empty, a refused one
// must give Error and a message with the row's fragment in it. The boundary rows come in pairs,
// such as 16 contexts accepted and 17 refused, so a comparison that is off by one fails one of the
// two.
TEST_P(OptionCheck, RefusesWhatItCannotUseWithItsReason) {
    const OptionCase& c = GetParam();
    HostOptions options;
    QString error;
    const ParseResult result = parse(c.arguments, &options, &error);
    // Accepted rows return here, because the checks below need a text to search for and theirs is
    // null.
    if (!c.error) {
        EXPECT_EQ(result, ParseResult::Run) << qPrintable(error);
        EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
        return;
    }
    EXPECT_EQ(result, ParseResult::Error);
    // The search is for a part of the message only, so the wording after the fragment can change
    // without failing the row. The whole message is printed on a failure, as the fragment alone
    // would not show what came instead.
    EXPECT_TRUE(error.contains(c.error)) << qPrintable(error);
}

// The first argument becomes the prefix of the full test name, for example
// HostOptions/OptionCheck.RefusesWhatItCannotUseWithItsReason/ZeroFrames, which is what a
// --gtest_filter has to match.
INSTANTIATE_TEST_SUITE_P(HostOptions, OptionCheck, ::testing::ValuesIn(optionCases),
                         caseName<OptionCase>);

// The defaults are read after a parse of an empty command line, not from a fresh HostOptions, so
// anything the parser fills in afterwards, such as the plugin folders or the start view, is
// included.
TEST(HostOptions, DefaultsWithoutArguments) {
    HostOptions options;
    QString error;
    ASSERT_EQ(parse({}, &options, &error), ParseResult::Run) << qPrintable(error);
    EXPECT_EQ(options.plugin, "basicstage");
    // Compared with the function's own result, since the folders may differ from one machine or
    // build to another.
    EXPECT_EQ(options.pluginDirs, PluginHost::defaultPluginDirs());
    EXPECT_TRUE(options.scenario.isEmpty());
    EXPECT_TRUE(options.stageDir.isEmpty());
    EXPECT_TRUE(options.script.isEmpty());
    // The expected value is the working directory of the test process, so this holds wherever the
    // tests are started from, as long as nothing changes the directory in between.
    EXPECT_EQ(options.shotsDir, QDir::currentPath());
    EXPECT_TRUE(options.output.isEmpty());
    EXPECT_TRUE(options.commands.isEmpty());
    EXPECT_EQ(options.frames, 1);
    EXPECT_EQ(options.size, QSize(800, 600));
    EXPECT_FALSE(options.window);
    EXPECT_DOUBLE_EQ(options.deltaTime, 1.0 / 60.0);
    // Exact comparison is right here: zero is exactly representable. These zeros belong to
    // basicstage; StartView below shows that another plugin changes them.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(options.view[i], 0) << i;
        EXPECT_EQ(options.turn[i], 0) << i;
    }
    // Other tests lean on these values. defaultWall() takes the field of view, the wand distance
    // and the size from HostOptions, and the constant focal is worked out from 45 degrees and a
    // height of 600, so a changed default here means new numbers in the MenuPlacement tests too.
    EXPECT_DOUBLE_EQ(options.fovy, 45);
    EXPECT_DOUBLE_EQ(options.zNear, 0.1);
    EXPECT_DOUBLE_EQ(options.zFar, 20000);
    EXPECT_DOUBLE_EQ(options.wandDistance, 4);
    EXPECT_EQ(options.contexts, 1);
    EXPECT_FALSE(options.shareLists);
    EXPECT_DOUBLE_EQ(options.wallAngle, 0);
    EXPECT_FALSE(options.oneThread);
    EXPECT_DOUBLE_EQ(options.speed, 2);
    EXPECT_FALSE(options.verbose);
    EXPECT_TRUE(options.logFile.isEmpty());
    EXPECT_FALSE(options.overlay);
}

// Every option reaches its field; file names become absolute, since the host later enters
// the stage directory, which itself stays as given.
TEST(HostOptions, EveryOptionReachesItsField) {
    // One command line sets many fields at once, each to something other than its default, so an
    // option that is parsed but not stored shows up as a default left in place.
    HostOptions options;
    QString error;
    const QDir here = QDir::current();
    // clang-format off
    const QStringList arguments{
        "-p", "earthstage", "--plugin-dir", "/opt/plugins", "-d", "stage",
        "-s", "scenario.xml", "-w", "-S", "run.script", "--shots-dir", "shots",
        "-c", "scene:Start simulation::0", "--command", "scene:Stop simulation::0",
        "-n", "7", "--delta-time", "0.25", "-o", "out/last.png", "--size", "96x64",
        "--view", "1,2.5,-3", "--turn", "-30,45,0",
        "--fov", "34.5", "--near", "0.5", "--far", "900", "--wand-distance", "3",
        "--contexts", "3", "--wall-angle", "45", "--share-lists", "--one-thread",
        "--speed", "0.5", "--verbose", "--log", "logs/host.log", "--overlay"};
    // clang-format on
    ASSERT_EQ(parse(arguments, &options, &error), ParseResult::Run) << qPrintable(error);
    // From here on the checks follow the fields; the short and long spellings are mixed in the
    // arguments, so both forms are exercised, as with -c and --command for the same list.
    EXPECT_EQ(options.plugin, "earthstage");
    // The given folder stands in front and the default ones stay behind it: --plugin-dir adds to
    // the list and does not replace it.
    EXPECT_EQ(options.pluginDirs, QStringList{"/opt/plugins"} + PluginHost::defaultPluginDirs());
    EXPECT_EQ(options.stageDir, "stage");
    EXPECT_EQ(options.scenario, here.absoluteFilePath("scenario.xml"));
    EXPECT_TRUE(options.window);
    EXPECT_EQ(options.script, here.absoluteFilePath("run.script"));
    EXPECT_EQ(options.shotsDir, here.absoluteFilePath("shots"));
    // A repeated option collects its values in the order given. The two entries come from
    // different spellings, which must end up in one list.
    EXPECT_EQ(options.commands,
              (QStringList{"scene:Start simulation::0", "scene:Stop simulation::0"}));
    EXPECT_EQ(options.frames, 7);
    EXPECT_DOUBLE_EQ(options.deltaTime, 0.25);
    EXPECT_EQ(options.output, here.absoluteFilePath("out/last.png"));
    EXPECT_EQ(options.size, QSize(96, 64));
    // view and turn are compared as floats, in the order X, Y, Z. The minus sign of the third
    // number follows a comma, so it must be read as part of the number and not as a new option.
    EXPECT_FLOAT_EQ(options.view[0], 1);
    EXPECT_FLOAT_EQ(options.view[1], 2.5f);
    EXPECT_FLOAT_EQ(options.view[2], -3);
    // The order is pitch, heading, roll. The value as a whole begins with a minus sign and is
    // still taken as the value of --turn.
    EXPECT_FLOAT_EQ(options.turn[0], -30);
    EXPECT_FLOAT_EQ(options.turn[1], 45);
    EXPECT_FLOAT_EQ(options.turn[2], 0);
    EXPECT_DOUBLE_EQ(options.fovy, 34.5);
    EXPECT_DOUBLE_EQ(options.zNear, 0.5);
    EXPECT_DOUBLE_EQ(options.zFar, 900);
    EXPECT_DOUBLE_EQ(options.wandDistance, 3);
    EXPECT_EQ(options.contexts, 3);
    // Three walls are asked for in the same command line; with a single wall the angle would be
    // stored too but bring a warning, as the rows of OptionWarning show.
    EXPECT_DOUBLE_EQ(options.wallAngle, 45);
    EXPECT_TRUE(options.shareLists);
    EXPECT_TRUE(options.oneThread);
    EXPECT_DOUBLE_EQ(options.speed, 0.5);
    EXPECT_TRUE(options.verbose);
    EXPECT_EQ(options.logFile, here.absoluteFilePath("logs/host.log"));
    EXPECT_TRUE(options.overlay);
}

// These options have a test of their own because --screens takes the place of --contexts,
// --wall-angle and --fov, which the big command line above uses; together they would bring
// warnings.
TEST(HostOptions, ScreenOptionsReachTheirFields) {
    HostOptions options;
    QString error;
    ASSERT_EQ(parse({"--screens", "cave.json", "--stereo", "top-bottom", "--head", "0.1,1.6,-0.25"},
                    &options, &error),
              ParseResult::Run)
        << qPrintable(error);
    EXPECT_EQ(options.screens, QDir::current().absoluteFilePath("cave.json"));
    EXPECT_EQ(options.stereo, "top-bottom");
    // Tells a head position that was asked for from the default one, which the three numbers alone
    // could not do.
    EXPECT_TRUE(options.headGiven);
    // 0.1 has no exact binary form, and its float value differs from its double value by far more
    // than the few last digits EXPECT_DOUBLE_EQ allows. The check therefore also requires that the
    // head is held in double precision, unlike view and turn.
    EXPECT_DOUBLE_EQ(options.head[0], 0.1);
    EXPECT_DOUBLE_EQ(options.head[1], 1.6);
    EXPECT_DOUBLE_EQ(options.head[2], -0.25);
}

// Goes through four command lines after the empty one, with a fresh HostOptions before each, so
// that a value seen in a check can only come from the parse just before it.
TEST(HostOptions, LiveOptionsReachTheirFields) {
    HostOptions options;
    QString error;
    ASSERT_EQ(parse({}, &options, &error), ParseResult::Run) << qPrintable(error);
    EXPECT_FALSE(options.follow);
    // An empty host means that nothing listens on TCP, and an empty name below means the same for
    // the local socket. The port cannot serve as that sign, since 0 is an accepted port.
    EXPECT_TRUE(options.listenHost.isEmpty());
    EXPECT_TRUE(options.listenLocal.isEmpty());
    // 268435456 bytes. The bound on pending bytes below follows from it and is twice as much,
    // 536870912.
    EXPECT_EQ(options.maxDocument, 256LL * 1024 * 1024);
    EXPECT_DOUBLE_EQ(options.messageDeadline, 10);
    EXPECT_EQ(options.maxAttributes, 1000);
    EXPECT_EQ(options.maxPending, 2 * 256LL * 1024 * 1024);
    EXPECT_EQ(options.maxClientOutput, 4LL * 1024 * 1024);
    // The number of frames is 1 by default, so a given "-n 1" could not be told from no option by
    // the number alone; this flag keeps the two apart.
    EXPECT_FALSE(options.framesGiven);
    // clang-format off
    const QStringList arguments{
        "-s", "scenario.xml", "--follow", "--listen", "5000", "--listen-local", "sim",
        "--max-document", "4096", "--message-deadline", "2.5", "-n", "3", "--max-attributes", "7"};
    // clang-format on
    options = HostOptions();
    ASSERT_EQ(parse(arguments, &options, &error), ParseResult::Run) << qPrintable(error);
    EXPECT_TRUE(options.follow);
    EXPECT_EQ(options.listenHost, "127.0.0.1");
    EXPECT_EQ(options.listenPort, 5000);
    EXPECT_EQ(options.listenLocal, "sim");
    EXPECT_EQ(options.maxDocument, 4096);
    EXPECT_DOUBLE_EQ(options.messageDeadline, 2.5);
    EXPECT_EQ(options.maxAttributes, 7);
    EXPECT_EQ(options.maxPending, 8192); // twice --max-document
    EXPECT_TRUE(options.framesGiven);
    // Without this reset the 4096 and 8192 bytes of the parse above would still be in the fields,
    // and a parser that stored nothing could pass or fail for the wrong reason.
    options = HostOptions();
    ASSERT_EQ(parse({"--listen", "5000", "--max-pending", "1000", "--max-client-output", "50"},
                    &options, &error),
              ParseResult::Run)
        << qPrintable(error);
    // A given --max-pending wins over the rule of twice --max-document: 1000 stays 1000, although
    // the document limit is at its far larger default here.
    EXPECT_EQ(options.maxPending, 1000);
    EXPECT_EQ(options.maxClientOutput, 50);
    options = HostOptions();
    ASSERT_EQ(parse({"--listen", "0.0.0.0:7000"}, &options, &error), ParseResult::Run);
    EXPECT_EQ(options.listenHost, "0.0.0.0");
    EXPECT_EQ(options.listenPort, 7000);
    options = HostOptions();
    // The square brackets keep the colons of an IPv6 address apart from the one before the port.
    // They belong to the notation only and are gone from the stored host.
    ASSERT_EQ(parse({"--listen", "[::1]:7001"}, &options, &error), ParseResult::Run);
    EXPECT_EQ(options.listenHost, "::1");
    EXPECT_EQ(options.listenPort, 7001);
}

// Covers the forms of --tracker that are accepted; the refused ones, such as a missing udp: or a
// host by name, are rows of optionCases.
TEST(HostOptions, TrackerOptionReachesItsFields) {
    HostOptions options;
    QString error;
    ASSERT_EQ(parse({}, &options, &error), ParseResult::Run) << qPrintable(error);
    // An empty host is the sign that no tracker was asked for, as with --listen.
    EXPECT_TRUE(options.trackerHost.isEmpty());
    // clang-format off
    const struct {
        // The part after --tracker, with the host and port it must be split into. Leaving the host
        // out and leaving it empty before the colon ("udp::5001") both give the loopback address.
        const char* value;
        const char* host;
        int port;
    } cases[] = {
        {"udp:5000", "127.0.0.1", 5000},
        {"udp::5001", "127.0.0.1", 5001},
        {"udp:0.0.0.0:5002", "0.0.0.0", 5002},
        {"udp:[::1]:5003", "::1", 5003},
    };
    // clang-format on
    for (const auto& c : cases) {
        // A fresh object for each form, since three of the four hosts or ports would otherwise
        // hide behind those of the form before.
        options = HostOptions();
        // ASSERT leaves the whole test at the first form that is refused, so the forms after it
        // are not tried; the EXPECT lines below go on and name the value they failed for.
        ASSERT_EQ(parse({"--tracker", c.value}, &options, &error), ParseResult::Run)
            << qPrintable(error);
        EXPECT_EQ(options.trackerHost, c.host) << c.value;
        EXPECT_EQ(options.trackerPort, c.port) << c.value;
    }
}

// The view and turn the viewer starts with for a choice of plugin and options. The rows show that
// earthstage brings its own pair only if neither --view nor --turn is given: with "--view 1,2,3"
// the turn is 0, not the stage's -35, 20, 0. A view of 0,0,0 counts as given although it equals
// the plain default, so the decision cannot rest on comparing numbers.
struct StartViewCase {
    const char* name;
    QStringList arguments;
    float view[3];
    float turn[3];
};

// clang-format off
const StartViewCase startViewCases[] = {
    {"BasicStageAtTheOrigin", {}, {0, 0, 0}, {0, 0, 0}},
    {"EarthStageAboveItsRelief", {"-p", "earthstage"}, {330, 120, -20}, {-35, 20, 0}},
    {"EarthStageByFilePath", {"-p", "/opt/plugins/libearthstage.so"}, {330, 120, -20}, {-35, 20, 0}},
    {"EarthStageWithAView", {"-p", "earthstage", "--view", "1,2,3"}, {1, 2, 3}, {0, 0, 0}},
    {"EarthStageWithATurn", {"-p", "earthstage", "--turn", "0,90,0"}, {0, 0, 0}, {0, 90, 0}},
    {"EarthStageAtTheOriginWhenAsked", {"-p", "earthstage", "--view", "0,0,0"}, {0, 0, 0}, {0, 0, 0}},
};
// clang-format on

class StartView : public ::testing::TestWithParam<StartViewCase> {};

// The parser alone settles the start view here: no plugin is loaded, and the row with a path to a
// library file gets the same view as the one with the plain name.
TEST_P(StartView, IsTheOriginUnlessTheStageOrTheOptionsSayOtherwise) {
    const StartViewCase& c = GetParam();
    HostOptions options;
    QString error;
    ASSERT_EQ(parse(c.arguments, &options, &error), ParseResult::Run) << qPrintable(error);
    for (int i = 0; i < 3; ++i) {
        // Whole numbers of this size are exact in a float, so plain equality is enough and no
        // tolerance can hide a small error.
        EXPECT_EQ(options.view[i], c.view[i]) << i;
        EXPECT_EQ(options.turn[i], c.turn[i]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(HostOptions, StartView, ::testing::ValuesIn(startViewCases),
                         caseName<StartViewCase>);

// ExitOk is the third outcome beside Run and Error: the caller should stop, but with success. An
// error text must stay empty, since there is nothing to report as a failure.
TEST(HostOptions, HelpAndVersionEndTheRunWithoutAnError) {
    for (const char* argument : {"--help", "--help-all", "--version", "-v"}) {
        HostOptions options;
        QString error;
        EXPECT_EQ(parse({argument}, &options, &error), ParseResult::ExitOk) << argument;
        EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
    }
}

// A command line that is accepted but holds options without effect. The number of warnings and
// their order count as well as the text, so an extra warning fails a row, also one that expects
// none.
struct WarningCase {
    const char* name;
    QStringList arguments;
    QStringList warnings; // the beginning of each, in order
};

// clang-format off
const WarningCase warningCases[] = {
    {"NoneByDefault", {}, {}},
    {"NoneForAHeadlessRun", {"--frames", "3", "--output", "a.png", "--delta-time", "0.1"}, {}},
    {"NoneForAWallAngleOfSeveralWalls", {"--contexts", "2", "--wall-angle", "30", "--share-lists"}, {}},
    {"NoneForAScriptInAWindow", {"--window", "--script", "s", "--delta-time", "0.1", "--speed", "4"}, {}},
    {"FramesInAWindow", {"--window", "--frames", "3"}, {"--frames does nothing with --window"}},
    {"OutputInAWindow", {"-w", "-o", "a.png"}, {"--output does nothing with --window"}},
    {"FramesAndOutputInAWindow", {"--window", "--output", "a.png", "--frames", "2"}, {"--frames does nothing with --window", "--output does nothing with --window"}},
    {"FramesWithAScript", {"--script", "s", "--frames", "3"}, {"--frames does nothing with --script"}},
    {"DeltaTimeInAWindowWithoutAScript", {"--window", "--delta-time", "0.1"}, {"--delta-time does nothing with --window without --script"}},
    {"SpeedHeadlessWithoutAScript", {"--speed", "4"}, {"--speed does nothing headless without --script"}},
    {"WallAngleOfOneWall", {"--wall-angle", "30"}, {"--wall-angle does nothing with one wall"}},
    {"SharedListsOfOneWall", {"--share-lists"}, {"--share-lists does nothing with one wall"}},
    {"NoneForLiveLimits", {"--listen-local", "sim", "--max-document", "100", "--message-deadline", "1"}, {}},
    {"NoneForAFollowedFilesLimit", {"-s", "a.xml", "--follow", "--max-document", "100"}, {}},
    {"MaxDocumentWithNothingLive", {"--max-document", "100"}, {"--max-document does nothing without --follow, --listen or --listen-local"}},
    {"DeadlineWithoutClients", {"-s", "a.xml", "--follow", "--message-deadline", "1"}, {"--message-deadline does nothing without --listen or --listen-local"}},
    {"ClientBoundsWithoutClients", {"-s", "a.xml", "--follow", "--max-pending", "10", "--max-client-output", "10"}, {"--max-pending does nothing without --listen or --listen-local", "--max-client-output does nothing without --listen or --listen-local"}},
    {"WallsAndFieldOfViewWithScreens", {"--screens", "l.json", "--contexts", "2", "--wall-angle", "30", "--fov", "60"}, {"--contexts does nothing with --screens", "--wall-angle does nothing with --screens", "--fov does nothing with --screens"}},
};
// clang-format on

class OptionWarning : public ::testing::TestWithParam<WarningCase> {};

// A useless option is a warning and not an error: the result stays Run and the host goes on. The
// rows without warnings guard the other side, for example --speed, which is idle in a headless run
// but counts once there is a window or a script.
TEST_P(OptionWarning, NamesOptionsThatDoNothingInTheChosenMode) {
    const WarningCase& c = GetParam();
    HostOptions options;
    QString error;
    QStringList warnings;
    ASSERT_EQ(parseHostOptions(QStringList{"stagehost"} + c.arguments, &options, &error, &warnings),
              ParseResult::Run)
        << qPrintable(error);
    // ASSERT, because the loop uses one index for both lists; with more warnings than expected it
    // would read past the end of the row's list.
    ASSERT_EQ(warnings.size(), c.warnings.size()) << qPrintable(warnings.join('\n'));
    for (int i = 0; i < warnings.size(); ++i)
        EXPECT_TRUE(warnings[i].startsWith(c.warnings[i])) << qPrintable(warnings[i]);
}

INSTANTIATE_TEST_SUITE_P(HostOptions, OptionWarning, ::testing::ValuesIn(warningCases),
                         caseName<WarningCase>);

// A script with one bad line. The line number counts from 1 and includes comments and blank lines:
// in "frame, # fine, blank, jump 3" the bad line is 4. walls is the number of contexts the script
// is checked against, and appears in the message for a wall out of range.
struct BadLine {
    const char* name;
    const char* script;
    int walls;
    int line;
    const char* message;
};

// clang-format off
const BadLine badLines[] = {
    {"UnknownInstruction", "frame\n# fine\n\njump 3\n", 1, 4, "unknown instruction \"jump\""},
    {"KeyWithoutState", "key Up\n", 1, 1, "key needs"},
    {"KeyWithBadName", "frame\nkey NoSuchKey down\n", 1, 2, "key needs"},
    {"KeyWithModifierInName", "key Ctrl+Up down\n", 1, 1, "key needs"},
    {"ZeroFrames", "frames 0\n", 1, 1, "whole number"},
    {"FractionalFrames", "frames 1.5\n", 1, 1, "whole number"},
    {"WandWithTwoNumbers", "wand 1 2\n", 1, 1, "wand needs"},
    {"WandWithText", "wand 1 two 3\n", 1, 1, "wand needs"},
    {"PixelWithOneNumber", "wand-pixel 5\n", 1, 1, "wand-pixel needs"},
    {"PngBeforeAnyFrame", "click button3\npng a.png\nframe\n", 1, 2, "png needs a frame"},
    {"WaitAtZeroDt", "dt 0\nwait 1\n", 1, 2, "wait needs a positive dt"},
    {"NegativeDt", "dt -0.1\n", 1, 1, "dt needs"},
    {"BadModifier", "modifiers ctrl+hyper\n", 1, 1, "modifiers needs"},
    {"EmptyCommand", "command\n", 1, 1, "command needs"},
    {"ClickWithTwoButtons", "click button1 button3\n", 1, 1, "click needs"},
    {"WallBeyondTheContexts", "frame\nwall 3\nframe\n", 2, 2, "wall needs a wall number from 1 to 2 (--contexts)"},
    {"WallZero", "wall 0\n", 3, 1, "wall needs a wall number from 1 to 3"},
    {"QuitWithMore", "frame\nquit now\n", 1, 2, "quit takes nothing after it"},
    {"HomeWithMore", "home now\n", 1, 1, "home takes nothing after it"},
    {"WheelWithoutSteps", "frame\nwheel\n", 1, 2, "wheel needs a number of steps, positive forward"},
    {"WheelInWords", "wheel far\n", 1, 1, "wheel needs a number of steps"},
    {"DragWithOneNumber", "drag 5\n", 1, 1, "drag needs DX DY in pixels, right and down positive"},
    {"DragWithText", "drag 5 down\n", 1, 1, "drag needs DX DY"},
    {"OverlayWithoutState", "overlay\n", 1, 1, "overlay needs on or off"},
    {"HelpPanelMaybe", "frame\nhelp-panel maybe\n", 1, 2, "help-panel needs on or off"},
    {"HeadWithTwoNumbers", "head 1,2\n", 1, 1, "head needs x,y,z in tracker space (metres), and may add yaw,pitch,roll in degrees"},
    {"HeadWithFiveNumbers", "head 1,2,3 4,5\n", 1, 1, "head needs x,y,z"},
    {"HeadWithText", "head 1,up,3\n", 1, 1, "head needs x,y,z"},
};
// clang-format on

class BadScriptLine : public ::testing::TestWithParam<BadLine> {};

// Scripts are checked as a whole before anything runs, so a mistake on the last line is found
// before the first frame is drawn. Some rules look back at earlier lines: png needs a frame above
// it, and a frame further down does not help; wait needs the dt in force at that line to be
// positive.
TEST_P(BadScriptLine, IsRefusedWithTheScriptsNameAndItsLineNumber) {
    const BadLine& c = GetParam();
    Script script;
    QString error;
    EXPECT_FALSE(script.parse("run.script", c.script, 1.0 / 60.0, &error, c.walls));
    const QString where = QStringLiteral("run.script:%1: ").arg(c.line);
    EXPECT_TRUE(error.startsWith(where)) << qPrintable(error);
    EXPECT_TRUE(error.contains(c.message)) << qPrintable(error);
    // Several rows begin with a good "frame" line, which would leave one step behind if the parser
    // stored steps as it went and did not drop them on an error.
    EXPECT_TRUE(script.steps().isEmpty()) << "nothing of a refused script is kept";
}

INSTANTIATE_TEST_SUITE_P(HostScript, BadScriptLine, ::testing::ValuesIn(badLines),
                         caseName<BadLine>);

// Time steps, waits rounded up to whole frames, comments, and which frames keep their image:
// the last before each png, and the last before the script ends, which a quit does.
TEST(HostScript, ReadsTheStepsOfAScript) {
    // The script has ten lines but yields nine steps: dt makes no step of its own and only sets
    // the time step of the frames that follow. The last argument allows two walls, which "wall 2"
    // needs.
    Script script;
    QString error;
    ASSERT_TRUE(script.parse("run.script",
                             "frame\n"
                             "dt 0.1   # faster\n"
                             "wait 0.25\n"
                             "command scenario_object:forward:#1:0   # kept\n"
                             "png a.png\n"
                             "frames 2\n"
                             "wall 2\n"
                             "frames 3\n"
                             "quit\n"
                             "frames 4\n",
                             0.5, &error, 2))
        << qPrintable(error);
    const QVector<ScriptStep>& steps = script.steps();
    ASSERT_EQ(steps.size(), 9);
    EXPECT_EQ(steps[0].kind, ScriptStep::Frames);
    EXPECT_EQ(steps[0].count, 1);
    // No dt line has been read yet, so the step has the time step passed to parse, 0.5.
    EXPECT_DOUBLE_EQ(steps[0].deltaTime, 0.5);
    EXPECT_FALSE(steps[0].keepLast);
    EXPECT_EQ(steps[1].kind, ScriptStep::Frames);
    // 0.25 seconds at 0.1 a frame are 2.5 frames, rounded up to 3, so a wait lasts at least as
    // long as asked. A wait becomes an ordinary Frames step; nothing later needs to know that it
    // was written as seconds.
    EXPECT_EQ(steps[1].count, 3);
    EXPECT_DOUBLE_EQ(steps[1].deltaTime, 0.1);
    // The png two steps on takes its picture from these frames. The command in between draws
    // nothing, so the search for the last frames must pass over it.
    EXPECT_TRUE(steps[1].keepLast);
    EXPECT_EQ(steps[2].kind, ScriptStep::Command);
    // A command takes the rest of its line as it stands, with the # of "#1" and what looks like a
    // comment at the end. On the dt line above the same sign does start a comment.
    EXPECT_EQ(steps[2].text, "scenario_object:forward:#1:0   # kept");
    EXPECT_EQ(steps[3].kind, ScriptStep::Png);
    EXPECT_EQ(steps[3].text, "a.png");
    // The line as written in the script, not the index of the step, which is 3: the dt line counts
    // here although it left no step.
    EXPECT_EQ(steps[3].line, 5);
    // These two frames are followed by three more before the script ends, and no png asks for
    // them, so their image need not be kept.
    EXPECT_FALSE(steps[4].keepLast);
    EXPECT_EQ(steps[5].kind, ScriptStep::Wall);
    // Walls are numbered from 1 in the script and from 0 in the step, so "wall 2" is stored as 1.
    EXPECT_EQ(steps[5].count, 1);
    EXPECT_EQ(steps[6].count, 3);
    EXPECT_TRUE(steps[6].keepLast) << "the last frames before the quit";
    EXPECT_EQ(steps[7].kind, ScriptStep::Quit);
    EXPECT_FALSE(steps[8].keepLast) << "frames after the quit are never drawn";
}

// Head and wand lines in tracker space, the numbers apart by commas or spaces.
TEST(HostScript, ReadsHeadAndWandLines) {
    // The last argument of parse is left out here, as these lines do not depend on the number of
    // walls.
    Script script;
    QString error;
    ASSERT_TRUE(script.parse("run.script",
                             "head 0.1,1.6,-0.2\nhead 0 1 2 30,-10,5\nwand 0.5,1.2,-0.4\n"
                             "wand 1 2 3\n",
                             0.5, &error))
        << qPrintable(error);
    const QVector<ScriptStep>& steps = script.steps();
    ASSERT_EQ(steps.size(), 4);
    EXPECT_EQ(steps[0].kind, ScriptStep::Head);
    EXPECT_DOUBLE_EQ(steps[0].value[1], 1.6);
    EXPECT_DOUBLE_EQ(steps[0].value[2], -0.2);
    // Angles that are left out are zero, so a head line with a position alone also sets the head
    // straight.
    EXPECT_DOUBLE_EQ(steps[0].turn[0], 0);
    EXPECT_EQ(steps[1].kind, ScriptStep::Head);
    EXPECT_DOUBLE_EQ(steps[1].value[2], 2);
    // The angles are kept in the order written: yaw, pitch, roll. That differs from the --turn
    // option, where the pitch comes first.
    EXPECT_DOUBLE_EQ(steps[1].turn[0], 30);
    EXPECT_DOUBLE_EQ(steps[1].turn[1], -10);
    EXPECT_DOUBLE_EQ(steps[1].turn[2], 5);
    EXPECT_EQ(steps[2].kind, ScriptStep::Wand);
    EXPECT_DOUBLE_EQ(steps[2].value[0], 0.5);
    EXPECT_DOUBLE_EQ(steps[2].value[2], -0.4);
    EXPECT_EQ(steps[3].kind, ScriptStep::Wand);
    // The same instruction with spaces instead of commas; index 1 is the middle number of "1 2 3".
    EXPECT_DOUBLE_EQ(steps[3].value[1], 2);
}

// wall counts from 0 at the left. The expected headings follow ((walls - 1) / 2 - wall) * angle,
// so positive is to the left: for the first of two walls 30 degrees apart (0.5 - 0) * 30 = 15.
struct HeadingCase {
    const char* name;
    int wall, walls;
    double angle;
    double heading;
};

// clang-format off
const HeadingCase headingCases[] = {
    {"OneWall", 0, 1, 45, 0},
    {"LeftOfThree", 0, 3, 45, 45},
    {"MiddleOfThree", 1, 3, 45, 0},
    {"RightOfThree", 2, 3, 45, -45},
    {"LeftOfTwo", 0, 2, 30, 15},
    {"RightOfTwo", 1, 2, 30, -15},
    {"SecondOfFour", 1, 4, 10, 5},
    {"LastOfFourTurnedTheOtherWay", 3, 4, -10, 15},
};
// clang-format on

class WallHeading : public ::testing::TestWithParam<HeadingCase> {};

// With an even number of walls the middle falls between two of them, so none looks straight ahead:
// the second of four at 10 degrees is at 5. A negative angle swaps the sides, and the last of four
// at -10 is at (1.5 - 3) * -10 = 15.
TEST_P(WallHeading, TurnsAroundTheMiddleWall) {
    const HeadingCase& c = GetParam();
    EXPECT_DOUBLE_EQ(wallHeading(c.wall, c.walls, c.angle), c.heading);
}

INSTANTIATE_TEST_SUITE_P(Walls, WallHeading, ::testing::ValuesIn(headingCases),
                         caseName<HeadingCase>);

// wall counts from 0 while the number in the file name counts from 1, so wall 15 of 16 gives
// "-16".
struct FileCase {
    const char* name;
    const char* path;
    int wall, walls;
    const char* file;
};

// clang-format off
const FileCase fileCases[] = {
    {"OneWallKeepsThePath", "/out/walls.png", 0, 1, "/out/walls.png"},
    {"FirstOfTwo", "/out/walls.png", 0, 2, "/out/walls-1.png"},
    {"SixteenthWall", "/out/walls.png", 15, 16, "/out/walls-16.png"},
    {"OnlyTheLastExtension", "/out/walls.view.png", 1, 2, "/out/walls.view-2.png"},
    {"NoExtension", "/out/walls", 2, 3, "/out/walls-3"},
    {"DotInTheFolderOnly", "/out.d/walls", 0, 2, "/out.d/walls-1"},
};
// clang-format on

class WallFile : public ::testing::TestWithParam<FileCase> {};

// The number goes before the last dot of the file name, and a dot in a folder's name must not be
// taken for it: "/out.d/walls" has no extension and gets its number at the end. With a single wall
// the path is not touched.
TEST_P(WallFile, NumbersEveryWallBeforeTheExtension) {
    const FileCase& c = GetParam();
    EXPECT_EQ(wallFileName(c.path, c.wall, c.walls), c.file);
}

INSTANTIATE_TEST_SUITE_P(Walls, WallFile, ::testing::ValuesIn(fileCases), caseName<FileCase>);

// Whole numbers are the centres of pixels. An 800 wide picture therefore reaches from -0.5 to
// 799.5, and its middle is 399.5 and not 400.
struct PixelCase {
    const char* name;
    double x, y;    // in an 800 by 600 wall's pixels from the top left; -0.5 is the edge
    double heading; // the wall's, degrees
    float eye[3];   // the wand, in the viewer's eye coordinates
};

// With the default projection, a vertical field of 45 degrees and the wand 2 in front of the
// eye, the view is 2 tan(22.5°) = 0.828427 high and 1.104569 wide on either side at the wand.
// clang-format off
const PixelCase pixelCases[] = {
    {"MiddleAhead", 399.5, 299.5, 0, {0, 0, -2}},
    {"TopLeftCornerAhead", -0.5, -0.5, 0, {-1.104569f, 0.828427f, -2}},
    {"BottomRightCornerAhead", 799.5, 599.5, 0, {1.104569f, -0.828427f, -2}},
    {"MiddleOfTheLeftWall", 399.5, 299.5, 45, {-1.414214f, 0, -1.414214f}},
    {"MiddleOfTheRightWall", 399.5, 299.5, -45, {1.414214f, 0, -1.414214f}},
    {"MiddleOfAWallToTheLeft", 399.5, 299.5, 90, {-2, 0, 0}},
    {"TopOfTheRightWallStaysUp", 399.5, -0.5, -45, {1.414214f, 0.828427f, -1.414214f}},
    {"RightEdgeOfAWallToTheLeft", 799.5, 299.5, 90, {-2, 0, -1.104569f}},
};
// clang-format on

class WandPixel : public ::testing::TestWithParam<PixelCase> {};

// The pixel is first turned into a point as if its wall were straight ahead, then rotated by the
// wall's heading. For the middle of the wall at 45 degrees, (0, 0, -2) becomes (-1.414214, 0,
// -1.414214), since 2 sin 45° = 2 cos 45° = 1.414214.
TEST_P(WandPixel, IsTurnedBackFromItsWallToTheViewer) {
    const PixelCase& c = GetParam();
    // Used as constructed, with a wand distance of 2. The MenuPlacement tests go through
    // defaultWall() instead, which puts the wand at 4.
    WandProjection projection;
    float eye[3];
    projection.eyeForPixel(c.x, c.y, eye);
    // Changes eye in place, which is why the unturned point has to be worked out again below for
    // the comparison.
    turnToViewer(c.heading, eye);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(eye[i], c.eye[i], 1e-5) << "coordinate " << i;
    // Turning keeps the wand's distance from the eye.
    float ahead[3];
    projection.eyeForPixel(c.x, c.y, ahead);
    // Only x and z enter, because the turn is about the vertical axis and leaves y alone; the row
    // for the top of the right wall checks that its height stays 0.828427.
    EXPECT_NEAR(std::hypot(eye[0], eye[2]), std::hypot(ahead[0], ahead[2]), 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Walls, WandPixel, ::testing::ValuesIn(pixelCases), caseName<PixelCase>);

// A small picture of one colour. PNG keeps pixels without loss, so a file can be read back and
// compared with the image as a whole, and different colours show whether two walls were swapped.
QImage filled(QRgb colour) {
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// An empty result means success, as writeWallImages returns the names of the files it could not
// write.
TEST(WallImages, WritesOneFilePerWallInAFolderMadeForThem) {
    QTemporaryDir dir;
    // Neither "out" nor "shots" exists yet, so the call must make both levels before it can write.
    const QString path = dir.filePath("out/shots/walls.png");
    const QVector<QImage> images{filled(qRgb(200, 10, 10)), filled(qRgb(10, 200, 10))};
    EXPECT_TRUE(writeWallImages(images, path).isEmpty());
    EXPECT_EQ(QImage(dir.filePath("out/shots/walls-1.png")), images[0]);
    EXPECT_EQ(QImage(dir.filePath("out/shots/walls-2.png")), images[1]);
    // With several walls only the numbered files are written. This has to be checked before the
    // next call, which creates a file at exactly this path.
    EXPECT_FALSE(QFileInfo::exists(path));

    EXPECT_TRUE(writeWallImages({images[1]}, path).isEmpty());
    EXPECT_EQ(QImage(path), images[1]) << "a single wall's file is the path itself";
}

// Failures are forced in two ways: by a place where no folder can be made, and by images that are
// missing.
TEST(WallImages, SaysWhichFilesCouldNotBeWritten) {
    QTemporaryDir dir;
    // A file where the folder would have to be.
    QFile blocker(dir.filePath("blocker"));
    // Opening for writing creates the file. A folder cannot be made under a plain file whatever
    // rights the user has, so the failure does not depend on file permissions.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString path = dir.filePath("blocker/walls.png");
    const QVector<QImage> images{filled(qRgb(1, 2, 3)), filled(qRgb(4, 5, 6))};

    // Only the first name is returned although the second would fail as well: the list holds what
    // was tried and failed, not everything that is missing.
    EXPECT_EQ(writeWallImages(images, path), QStringList{dir.filePath("blocker/walls-1.png")})
        << "by default the writing stops at the first file";
    // With GoesOn the remaining walls are still tried, so the list names both files.
    EXPECT_EQ(
        writeWallImages(images, path, WriteFailure::GoesOn),
        (QStringList{dir.filePath("blocker/walls-1.png"), dir.filePath("blocker/walls-2.png")}));
    // An empty list of images counts as a failure of the path itself. Returning an empty list here
    // would look like success although no file was written.
    EXPECT_EQ(writeWallImages({}, dir.filePath("walls.png")),
              QStringList{dir.filePath("walls.png")})
        << "no picture";
    // A null image fails for its own wall only. Its name still carries the number 1, since the
    // count of walls includes the missing one.
    EXPECT_EQ(
        writeWallImages({QImage(), images[1]}, dir.filePath("walls.png"), WriteFailure::GoesOn),
        QStringList{dir.filePath("walls-1.png")})
        << "a missing picture";
    // Shows that going on has an effect on disk and not only on the list: the good second picture
    // was written after the first had failed.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("walls-2.png")));
}

// Each test gets a new pair. scene is declared before input, because members are built in that
// order and input is given the address of scene; it is also destroyed last. InputLog turns the
// calls it gets into short texts, and take() hands them over and empties the log.
struct InputFixture : ::testing::Test {
    InputLog scene;
    SceneInput input{&scene, WandProjection{}};
};

// A tap between two updates: the press in the first, the release in the next, and nothing
// after; a key held on is given once.
TEST_F(InputFixture, ATapShorterThanAFrameReachesTwoUpdatesInTurn) {
    // setKey only queues a change, and deliver() stands for one update of the scene. A key gets at
    // most one change per update, since a press and a release in the same one could pass unnoticed
    // by a scene that looks at the state of its keys.
    input.setKey(Qt::Key_Up, true);
    input.setKey(Qt::Key_Up, false);
    EXPECT_TRUE(scene.calls.isEmpty()) << "nothing before the update";
    input.deliver();
    EXPECT_EQ(scene.take(), QStringList{"key Up down"});
    input.deliver();
    EXPECT_EQ(scene.take(), QStringList{"key Up up"});
    input.deliver();
    EXPECT_TRUE(scene.take().isEmpty());

    input.setKey(Qt::Key_Down, true);
    input.deliver();
    // A second press without a release in between, as a held key may send. The log is read once
    // after both updates, so a repeated "key Down down" in either would show.
    input.setKey(Qt::Key_Down, true);
    input.deliver();
    EXPECT_EQ(scene.take(), QStringList{"key Down down"});
}

// Each key, each button and the modifiers have a queue of their own: a turn with Ctrl tapped
// with Left keeps its modifier, and keys pressed in the same frame arrive together.
TEST_F(InputFixture, EveryKeyButtonAndTheModifiersQueueOnTheirOwn) {
    // Seven changes in one frame are spread over two updates: the first change of each queue goes
    // out in the first update, the second in the next.
    input.setModifiers(Qt::ControlModifier);
    input.setKey(Qt::Key_Left, true);
    input.setKey(Qt::Key_Right, true);
    input.setKey(Qt::Key_Left, false);
    input.setModifiers(Qt::NoModifier);
    input.setButton("button3", true);
    input.setButton("button3", false);
    input.deliver();
    // The modifiers come first, so the scene already has Ctrl when it is told of Left. The text is
    // hexadecimal: Qt::ControlModifier is 0x04000000.
    EXPECT_EQ(scene.take(), (QStringList{"modifiers 4000000", "key Left down", "key Right down",
                                         "button3 down"}));
    input.deliver();
    // Right is missing here because it was not let go and so has no second change.
    EXPECT_EQ(scene.take(), (QStringList{"modifiers 0", "key Left up", "button3 up"}));
}

// A script's click is a press and a release in the same update, also of a button held.
TEST_F(InputFixture, AClickPressesAndReleasesInOneUpdate) {
    // Unlike setButton with true and then false, which takes two updates, clickButton keeps the
    // pair together in one.
    input.clickButton("button3");
    input.deliver();
    EXPECT_EQ(scene.take(), (QStringList{"button3 down", "button3 up"}));
    input.setButton("button1", true);
    // The button is already down in the queue when the click arrives. The press is not given
    // twice, and the click's release ends the hold, so the update after it has nothing to deliver.
    input.clickButton("button1");
    input.deliver();
    EXPECT_EQ(scene.take(), (QStringList{"button1 down", "button1 up"}));
    input.deliver();
    EXPECT_TRUE(scene.take().isEmpty());
}

// Let go and taken again between two updates: a key stays held (flying on with another
// modifier), a button's release reaches the scene, which reacts to releases.
TEST_F(InputFixture, AKeyLetGoAndTakenAgainStaysHeldAButtonIsReleased) {
    // The first update brings Shift, Up and the button down; what it logs is thrown away by the
    // take() below, so the later checks see only what follows from letting go and pressing again.
    input.setModifiers(Qt::ShiftModifier);
    input.setKey(Qt::Key_Up, true);
    input.setButton("button1", true);
    input.deliver();
    scene.take();
    input.setKey(Qt::Key_Up, false);
    input.setModifiers(Qt::NoModifier);
    input.setKey(Qt::Key_Up, true);
    input.setButton("button1", false);
    input.setButton("button1", true);
    input.deliver();
    // No line for Up: its release and new press cancel out before the update, as the scene would
    // see the key down both times. The button's release is delivered, and its new press has to
    // wait for the next update.
    EXPECT_EQ(scene.take(), (QStringList{"modifiers 0", "button1 up"}));
    input.deliver();
    EXPECT_EQ(scene.take(), QStringList{"button1 down"});
    input.deliver();
    EXPECT_TRUE(scene.take().isEmpty());
}

// Each modifier is held like a key: Shift tapped while Ctrl is taken reaches one update with
// Ctrl, and Shift is let go in the next.
TEST_F(InputFixture, EachModifierIsHeldLikeAKey) {
    // The second call replaces the whole set, so it lets Shift go and presses Ctrl. Both happen
    // before the first update.
    input.setModifiers(Qt::ShiftModifier);
    input.setModifiers(Qt::ControlModifier);
    input.setKey(Qt::Key_Left, true);
    EXPECT_EQ(input.modifiers(), Qt::ControlModifier) << "the modifiers as last given";
    input.deliver();
    // Shift's press and Ctrl's press share an update: 0x02000000 and 0x04000000 together give
    // 6000000. Shift's release is its second change and waits, which leaves 4000000 in the next
    // update.
    EXPECT_EQ(scene.take(), (QStringList{"modifiers 6000000", "key Left down"}));
    input.deliver();
    EXPECT_EQ(scene.take(), QStringList{"modifiers 4000000"});
}

// Home: the reset key for one update, then, before the next, R as the user holds it and the
// start view's move and turn.
TEST_F(InputFixture, HomeResetsForOneUpdateThenMakesTheStartViewAgain) {
    // Numbers unlike those of the start views in the options' table, so what is logged can only
    // come from setStartView.
    const float view[3] = {38, 25, 20};
    const float turn[3] = {-25, 10, 0};
    input.setStartView(view, turn);
    input.home();
    EXPECT_TRUE(scene.calls.isEmpty());
    input.deliver();
    // Only the key in this update: the move and turn have to come after the reset, which would
    // otherwise undo them.
    EXPECT_EQ(scene.take(), QStringList{"key R down"});
    input.deliver();
    // R goes up again because the user does not hold it. The start view comes through as it was
    // set, with no factor from the speed of travel.
    EXPECT_EQ(scene.take(), (QStringList{"key R up", "move 38 25 20", "turn -25 10 0"}));
    input.deliver();
    EXPECT_TRUE(scene.take().isEmpty());
}

// One wheel step or one drag and the single call it must cause. A wheel step moves along -z by the
// speed, so 2 steps at speed 2 halved twice give 2 * 0.5 = 1. A plain drag turns 0.2 degrees a
// pixel whatever the speed; with Shift it moves 0.05 times the speed a pixel, so 40 pixels at
// speed 2 give 4.
struct MoveCase {
    const char* name;
    double speed;
    int doublings; // negative: halvings
    double wheel;  // steps, or 0 for a drag
    double dx, dy;
    Qt::KeyboardModifiers modifiers;
    const char* call; // what the scene is given
};

// clang-format off
const MoveCase moveCases[] = {
    {"WheelForward", 2, 0, 1, 0, 0, Qt::NoModifier, "move 0 0 -2"},
    {"WheelBackByHalfAStep", 2, 0, -0.5, 0, 0, Qt::NoModifier, "move 0 0 1"},
    {"WheelAtTheSpeedSet", 0.25, 0, 4, 0, 0, Qt::NoModifier, "move 0 0 -1"},
    {"WheelAtTwiceTheSpeed", 2, 1, 1, 0, 0, Qt::NoModifier, "move 0 0 -4"},
    {"WheelAtAQuarterOfTheSpeed", 2, -2, 2, 0, 0, Qt::NoModifier, "move 0 0 -1"},
    {"DragRightTurnsRight", 2, 0, 0, 10, 0, Qt::NoModifier, "turn 0 -2 0"},
    {"DragUpLooksUp", 2, 0, 0, 0, -25, Qt::NoModifier, "turn 5 0 0"},
    {"DragTurnsAtItsOwnRate", 64, 0, 0, 10, 0, Qt::ControlModifier, "turn 0 -2 0"},
    {"ShiftDragMovesSideways", 2, 0, 0, 40, 0, Qt::ShiftModifier, "move 4 0 0"},
    {"ShiftDragUpRises", 2, 1, 0, 0, -10, Qt::ShiftModifier, "move 0 2 0"},
};
// clang-format on

class ViewerMove : public ::testing::TestWithParam<MoveCase> {};

// Screen y grows downwards, so a drag up has a negative dy and must come out as a positive pitch
// or a rise. Ctrl does not change what a drag does; only Shift makes it a move.
TEST_P(ViewerMove, FollowsTheWheelAndDragsAtTheSpeedSet) {
    const MoveCase& c = GetParam();
    InputLog scene;
    SceneInput input(&scene, WandProjection{}, {}, c.speed);
    // At most one of the two loops runs: a positive count fails the second condition at once, a
    // negative one the first, and with 0 the speed stays as given.
    for (int i = 0; i < c.doublings; ++i)
        input.navigation().doubleSpeed();
    for (int i = 0; i < -c.doublings; ++i)
        input.navigation().halveSpeed();
    // 0 marks a drag row, so a wheel row cannot ask for zero steps.
    if (c.wheel != 0)
        input.wheel(c.wheel);
    else
        input.drag(c.dx, c.dy, c.modifiers);
    // deliver() is not called in this test, so the move must reach the scene directly, past the
    // queues that keys and buttons go through.
    EXPECT_EQ(scene.take(), QStringList{c.call}) << "at once, without waiting for an update";
}

INSTANTIATE_TEST_SUITE_P(Navigation, ViewerMove, ::testing::ValuesIn(moveCases),
                         caseName<MoveCase>);

// Starts at each bound, where a single step outwards is enough to test the limit.
TEST(Navigation, KeepsItsSpeedWithinBounds) {
    Navigation navigation(Navigation::minSpeed);
    navigation.halveSpeed();
    EXPECT_DOUBLE_EQ(navigation.speed(), Navigation::minSpeed);
    Navigation fast(Navigation::maxSpeed);
    fast.doubleSpeed();
    EXPECT_DOUBLE_EQ(fast.speed(), Navigation::maxSpeed);
    fast.halveSpeed();
    // The limit must apply to the stored speed and not only to what speed() returns. If the
    // doubling were remembered beyond the bound, halving would give the maximum again and not half
    // of it.
    EXPECT_DOUBLE_EQ(fast.speed(), Navigation::maxSpeed / 2);
}

} // namespace

// The overlay's switches are script lines of their own.
TEST(Script, ReadsTheOverlaySwitches) {
    // overlay and help-panel are separate kinds of step that share the state field for on and off;
    // neither follows from the other, so a script sets them one by one.
    Script script;
    QString error;
    ASSERT_TRUE(script.parse("s", "overlay on\nhelp-panel on\nframe\nhelp-panel off\noverlay off\n",
                             0.1, &error))
        << qPrintable(error);
    const QVector<ScriptStep>& steps = script.steps();
    // Five lines give five steps; the frame in the middle is step 2 and separates the two
    // settings.
    ASSERT_EQ(steps.size(), 5);
    EXPECT_EQ(steps[0].kind, ScriptStep::Overlay);
    EXPECT_TRUE(steps[0].state);
    EXPECT_EQ(steps[1].kind, ScriptStep::HelpPanel);
    EXPECT_TRUE(steps[1].state);
    EXPECT_EQ(steps[3].kind, ScriptStep::HelpPanel);
    EXPECT_FALSE(steps[3].state);
    EXPECT_EQ(steps[4].kind, ScriptStep::Overlay);
    EXPECT_FALSE(steps[4].state);
}

namespace {

// Takes its numbers from a HostOptions that no command line has touched: 45 degrees, the wand 4 in
// front of the eye, 800 by 600 pixels. The expected pixel positions below are right for this wall
// only.
WandProjection defaultWall() {
    WandProjection projection;
    HostOptions options;
    projection.fovy = options.fovy;
    projection.distance = options.wandDistance;
    projection.pixels = options.size;
    return projection;
}

// The focal length of the default wall in pixels: 300 / tan(22.5°).
const double focal = 724.264069;

// Makes n different labels, "entry 0" onwards, for tests where only the number of entries matters.
QStringList entries(int n) {
    QStringList names;
    for (int i = 0; i < n; ++i)
        names << QStringLiteral("entry %1").arg(i);
    return names;
}

} // namespace

// The labels are measured in the scene's bitmap font, character by character.
TEST(MenuPlacement, MeasuresLabelsInTheBitmapFont) {
    // One term per letter of "forward", 75 in all. The widths are whole pixels and simply add up,
    // with nothing between letters; a space counts as a character of width 6.
    EXPECT_EQ(MenuPlacement::labelWidth("forward"), 7 + 12 + 8 + 17 + 11 + 8 + 12);
    EXPECT_EQ(MenuPlacement::labelWidth(""), 0);
    EXPECT_EQ(MenuPlacement::labelWidth("W W"), 23 + 6 + 23);
}

// A wand straight ahead at 4: the entries lie 6 in front of the eye, the one entry from the
// middle of the picture 1.5 to the right and 0.4 up; a label wider than its entry widens it.
TEST(MenuPlacement, ExtentFollowsTheEntriesAndTheirLabels) {
    // Sizes become pixels as focal * size / depth. At depth 6 a width of 1.5 is 724.264 * 1.5 / 6
    // = 181.07 pixels, so the right edge is at about 581, and the height of 0.4 takes 48.28
    // pixels.
    const MenuPlacement placement(defaultWall());
    const float wand[3] = {0, 0, -4};
    const QRectF one = placement.extent(wand, {"forward"});
    EXPECT_NEAR(one.left(), 400, 1e-3);
    EXPECT_NEAR(one.right(), 400 + focal * 1.5 / 6, 1e-3);
    EXPECT_NEAR(one.top(), 300 - focal * 0.4 / 6, 1e-3);
    EXPECT_NEAR(one.bottom(), 300, 1e-3);
    // Three entries: 1.4 + 0.4 high.
    EXPECT_NEAR(placement.extent(wand, entries(3)).height(), focal * 1.8 / 6, 1e-3);

    const QString wide = "Return to the harbour at once";
    const QRectF labelled = placement.extent(wand, {wide});
    // The label starts 0.1 to the right at depth 5.9, about 12.3 pixels from the middle. Its own
    // width is added in pixels without dividing by the depth, because a bitmap font does not
    // shrink with distance.
    EXPECT_NEAR(labelled.right(), 400 + focal * 0.1 / 5.9 + MenuPlacement::labelWidth(wide), 1e-3);
    // No entries take no room: the rectangle is empty, not one entry high.
    EXPECT_TRUE(placement.extent(wand, {}).isEmpty());
}

// The size on screen goes with 1 / (wand distance + 2); at the default distance a menu of six
// entries fits the default window.
TEST(MenuPlacement, SixEntriesFitTheDefaultWindow) {
    // Six entries are 5 * 0.7 + 0.4 = 3.9 high, with the spacing that three entries show above. At
    // the default distance that is 724.264 * 3.9 / 6, about 471 of the 600 pixels.
    const WandProjection wall = defaultWall();
    const MenuPlacement placement(wall);
    const float wand[3] = {0, 0, float(-wall.distance)};
    const QRectF six = placement.extent(wand, entries(6));
    EXPECT_LT(six.height(), wall.pixels.height() - 2 * MenuPlacement::margin);
    const float nearer[3] = {0, 0, -2};
    // With the wand at 2 the entries are at depth 4 instead of 6, so the menu grows by 6 / 4 to
    // about 706 pixels and would no longer fit the window.
    EXPECT_NEAR(placement.extent(nearer, entries(6)).height(), six.height() * 6 / 4, 1e-3);
}

// A place to open the menu at, in pixels from the top left of an 800 by 600 wall. The rows are the
// middle, the four edges and the four corners, so that menus are pushed back along one axis and
// along both.
struct FitCase {
    const char* name;
    double x, y; // the wand's pixel
};

class MenuFit : public ::testing::TestWithParam<FitCase> {};

// Opened at the pixel, the menu is moved at the wand's depth until all of it lies inside,
// the margin from the edges; one that fits stays where it is.
TEST_P(MenuFit, MovesTheWandUntilTheMenuFits) {
    const FitCase& c = GetParam();
    const WandProjection wall = defaultWall();
    const MenuPlacement placement(wall);
    const QStringList names{"Start simulation", "Stop simulation", "Return to harbour"};
    float wand[3];
    // Gives the wand's place in eye coordinates for that pixel, at the wall's wand distance, which
    // is what fit() and extent() work with.
    wall.eyeForPixel(c.x, c.y, wand);
    float fitted[3];
    // Returns whether the wand had to be moved. fitted is filled in either case, so a caller can
    // use it without looking at the result.
    const bool moved = placement.fit(wand, names, fitted);
    const QRectF rect = placement.extent(fitted, names);
    // The picture less the margin on all four sides. QRectF takes a position and a size, hence
    // twice the margin off the width and the height.
    const QRectF inside(MenuPlacement::margin, MenuPlacement::margin,
                        800 - 2 * MenuPlacement::margin, 600 - 2 * MenuPlacement::margin);
    // Measured again with extent() from the new place, so the check does not rest on what fit()
    // reports about its own work.
    EXPECT_TRUE(inside.contains(rect))
        << rect.left() << "," << rect.top() << " " << rect.right() << "," << rect.bottom();
    // Exactly equal: a menu may be pushed sideways or up and down, but not further away, which
    // would make it smaller.
    EXPECT_EQ(fitted[2], wand[2]);
    // Ties the result to the need in both directions: no move for a menu that fits already, and
    // none left out for one that does not.
    EXPECT_EQ(moved, !inside.contains(placement.extent(wand, names)));
    // For a menu left in place the coordinates must be the very same numbers, without rounding
    // from a trip through pixels and back.
    if (!moved) {
        EXPECT_EQ(fitted[0], wand[0]);
        EXPECT_EQ(fitted[1], wand[1]);
        return;
    }
    // The nearest place: an edge that was crossed is now at most a pixel inside the margin.
    const QRectF before = placement.extent(wand, names);
    // Only edges that were crossed are checked, as the others may end anywhere inside. Without
    // these checks a fit that always moved the menu to the middle would pass. In a corner two of
    // the four conditions can apply.
    if (before.right() > inside.right()) {
        EXPECT_NEAR(rect.right(), inside.right(), 1.0);
    }
    if (before.top() < inside.top()) {
        EXPECT_NEAR(rect.top(), inside.top(), 1.0);
    }
    if (before.left() < inside.left()) {
        EXPECT_NEAR(rect.left(), inside.left(), 1.0);
    }
    if (before.bottom() > inside.bottom()) {
        EXPECT_NEAR(rect.bottom(), inside.bottom(), 1.0);
    }
}

// clang-format off
const FitCase fitCases[] = {
    {"Middle", 400, 300},
    {"Left", 0, 300},
    {"Right", 799, 300},
    {"Top", 400, 0},
    {"Bottom", 400, 599},
    {"TopLeft", 0, 0},
    {"TopRight", 799, 0},
    {"BottomLeft", 0, 599},
    {"BottomRight", 799, 599},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Edges, MenuFit, ::testing::ValuesIn(fitCases), caseName<FitCase>);

// A menu taller than the picture shows its top entries: its top goes to the margin, and it
// keeps its place across, where it fits.
TEST(MenuPlacement, AMenuTallerThanThePictureGoesToTheTopLeft) {
    // Twenty entries are 19 * 0.7 + 0.4 = 13.7 high, about 1654 pixels at depth 6, so no place in
    // a 600 pixel picture can hold them.
    const MenuPlacement placement(defaultWall());
    const float wand[3] = {0.5f, -0.5f, -4};
    float fitted[3];
    // True although the menu still does not fit: the result says that the wand was moved, not that
    // all of the menu is visible.
    EXPECT_TRUE(placement.fit(wand, entries(20), fitted));
    const QRectF rect = placement.extent(fitted, entries(20));
    EXPECT_NEAR(rect.top(), MenuPlacement::margin, 1.0);
    // The two directions are treated apart: being too tall moves the menu only up or down, and x
    // stays the same number.
    EXPECT_EQ(fitted[0], wand[0]);
}
