// Tests of the host's options: what each sets, what is refused and what is warned of.
#include <QDir>
#include <QStringList>
#include <gtest/gtest.h>

#include "casename.h"
#include "config/options.h"
#include "config/pluginhost.h"

namespace {

// Puts a program name in front of the arguments, as on a real command line. The options are
// written in place and not reset here, so a caller that parses twice into the same object assigns
// a fresh HostOptions in between. No list for warnings is passed, so the tests of warnings call
// parseHostOptions themselves.
ParseResult parse(const QStringList& arguments, HostOptions* options, QString* error) {
    return parseHostOptions(QStringList{"stagehost"} + arguments, options, error);
}

// One command line and its expected outcome. A row checks only acceptance or the refusal's text;
// which field an accepted option lands in is the business of the tests further down.
struct OptionCase {
    const char* name;
    QStringList arguments;
    // When set, this is a part of the message and not always the whole of it. The row for 16385x10
    // stops at "is out of range", while the one for 0x600 also spells out the limits.
    const char* error; // null: accepted
};

// clang-format off
const OptionCase optionCases[] = {
    {"UnknownOption", {"--nosuch"}, "nosuch"},
    {"MistypedOption", {"--fram", "2"}, "unknown option --fram (did you mean --frames?); --help lists every option"},
    {"MistypedSwitch", {"--windw"}, "unknown option --windw (did you mean --window?)"},
    {"LongOptionWithOneDash", {"-frames", "2"}, "unknown option -frames (did you mean --frames?)"},
    {"OptionNearNone", {"--zzzzzzzzzz"}, "unknown option --zzzzzzzzzz; --help lists every option"},
    {"OutputOfAnUnknownFormat", {"--output", "x.foo"}, "--output needs a file whose extension names a picture format"},
    {"JpegOutput", {"--output", "x.jpg"}, nullptr},
    {"UpperCaseExtension", {"--output", "x.JPEG"}, nullptr},
    {"OutputWithoutExtension", {"--output", "picture"}, nullptr},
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
    {"NoVideoFrames", {"--video-fps", "0"}, "--video-fps 0 is out of range: it needs 1 to 240 frames a second"},
    {"VideoQualityInWords", {"--video-crf", "best"}, "--video-crf needs a whole number, not \"best\""},
    {"VideoQualityPastTheEncoders", {"--video-crf", "52"}, "--video-crf 52 is out of range: it needs 0 to 51"},
    {"LosslessVideo", {"--video", "v.mp4", "--video-crf", "0"}, nullptr},
    {"RecordAndReplayAtOnce", {"--record", "a.rec", "--replay", "b.rec"}, "--record and --replay cannot go together"},
    {"ReplayInACluster", {"--replay", "b.rec", "--cluster"}, "--replay plays in one process and draws"},
    {"VideoOfAWindowRun", {"--window", "--video", "v.mp4"}, "--video needs a headless run or a replay"},
    {"VideoOfAReplayInAWindow", {"--window", "--replay", "b.rec", "--video", "v.mp4"}, nullptr},
};
// clang-format on

class OptionCheck : public ::testing::TestWithParam<OptionCase> {};

// Checks the result and the message together in both directions: an accepted line must leave no
// error text, and a refused one must give its reason.
TEST_P(OptionCheck, RefusesWhatItCannotUseWithItsReason) {
    const OptionCase& c = GetParam();
    HostOptions options;
    QString error;
    const ParseResult result = parse(c.arguments, &options, &error);
    // Accepted rows leave the test inside this branch. Without the return they would go on to the
    // checks for refused rows, which expect ParseResult::Error, and fail there.
    if (!c.error) {
        EXPECT_EQ(result, ParseResult::Run) << qPrintable(error);
        // The error string starts empty in each row, so text found here was put there by the
        // parse, even though it reported success.
        EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
        return;
    }
    EXPECT_EQ(result, ParseResult::Error);
    // A case-sensitive search for the row's text within the message. With "--fram 2" the row
    // demands the suggestion of --frames and the hint at --help as well, while "--nosuch" only has
    // to be named.
    EXPECT_TRUE(error.contains(c.error)) << qPrintable(error);
}

// CaseName() supplies the last part of each test's name. gtest takes only letters, digits and
// underscores there and refuses duplicates, so a new row needs a name of its own in that form.
INSTANTIATE_TEST_SUITE_P(HostOptions, OptionCheck, ::testing::ValuesIn(optionCases), CaseName());

// Pins the values a run gets from an empty command line. They are read after the parse, so the
// test does not tell whether a default comes from HostOptions itself or from the parser. Whoever
// changes a default changes it here too.
TEST(HostOptions, DefaultsWithoutArguments) {
    HostOptions options;
    QString error;
    ASSERT_EQ(parse({}, &options, &error), ParseResult::Run) << qPrintable(error);
    EXPECT_EQ(options.plugin, "basicstage");
    // Compared with the host's own list instead of fixed paths, so the test holds whatever
    // directories that list names. With no --plugin-dir given, nothing is added to it.
    EXPECT_EQ(options.pluginDirs, PluginHost::defaultPluginDirs());
    EXPECT_TRUE(options.scenario.isEmpty());
    EXPECT_TRUE(options.stageDir.isEmpty());
    EXPECT_TRUE(options.script.isEmpty());
    // Unlike the scenario, script, output and log file, which stay empty when not given, the
    // directory for shots falls back to the current directory as an absolute path.
    EXPECT_EQ(options.shotsDir, QDir::currentPath());
    EXPECT_TRUE(options.output.isEmpty());
    EXPECT_TRUE(options.commands.isEmpty());
    EXPECT_EQ(options.frames, 1);
    EXPECT_EQ(options.size, QSize(800, 600));
    EXPECT_FALSE(options.window);
    EXPECT_DOUBLE_EQ(options.deltaTime, 1.0 / 60.0);
    // Zero holds for the default plugin, basicstage. A run with earthstage starts elsewhere, which
    // the StartView cases below cover.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(options.view[i], 0) << i;
        EXPECT_EQ(options.turn[i], 0) << i;
    }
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
    HostOptions options;
    QString error;
    // The base for the expected paths: "shots", for instance, must come back as this directory
    // followed by /shots. The test never changes directory, so the parser resolves against the
    // same one.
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
    EXPECT_EQ(options.plugin, "earthstage");
    // A directory given with --plugin-dir is put ahead of the defaults and does not replace them.
    // The comparison covers the order as well as the contents.
    EXPECT_EQ(options.pluginDirs, QStringList{"/opt/plugins"} + PluginHost::defaultPluginDirs());
    EXPECT_EQ(options.stageDir, "stage");
    EXPECT_EQ(options.scenario, here.absoluteFilePath("scenario.xml"));
    EXPECT_TRUE(options.window);
    EXPECT_EQ(options.script, here.absoluteFilePath("run.script"));
    EXPECT_EQ(options.shotsDir, here.absoluteFilePath("shots"));
    // -c and --command are one option that may be repeated. Both values are kept, in the order
    // given, instead of the last one winning.
    EXPECT_EQ(options.commands,
              (QStringList{"scene:Start simulation::0", "scene:Stop simulation::0"}));
    // The value is stored although the same command line has -w, with which --frames does nothing.
    // Such a clash gives a warning and no error, and this call does not ask for the warnings.
    EXPECT_EQ(options.frames, 7);
    EXPECT_DOUBLE_EQ(options.deltaTime, 0.25);
    EXPECT_EQ(options.output, here.absoluteFilePath("out/last.png"));
    EXPECT_EQ(options.size, QSize(96, 64));
    EXPECT_FLOAT_EQ(options.view[0], 1);
    EXPECT_FLOAT_EQ(options.view[1], 2.5f);
    EXPECT_FLOAT_EQ(options.view[2], -3);
    // The value "-30,45,0" is an argument of its own after --turn. Its leading dash must not make
    // the parser take it for another option.
    EXPECT_FLOAT_EQ(options.turn[0], -30);
    EXPECT_FLOAT_EQ(options.turn[1], 45);
    EXPECT_FLOAT_EQ(options.turn[2], 0);
    EXPECT_DOUBLE_EQ(options.fovy, 34.5);
    EXPECT_DOUBLE_EQ(options.zNear, 0.5);
    // The far distance has to lie beyond the near one, here 900 against 0.5. Were the two swapped
    // in the arguments, the parse above would already end in an error.
    EXPECT_DOUBLE_EQ(options.zFar, 900);
    EXPECT_DOUBLE_EQ(options.wandDistance, 3);
    EXPECT_EQ(options.contexts, 3);
    EXPECT_DOUBLE_EQ(options.wallAngle, 45);
    EXPECT_TRUE(options.shareLists);
    EXPECT_TRUE(options.oneThread);
    EXPECT_DOUBLE_EQ(options.speed, 0.5);
    EXPECT_TRUE(options.verbose);
    EXPECT_EQ(options.logFile, here.absoluteFilePath("logs/host.log"));
    EXPECT_TRUE(options.overlay);
}

// The test writes no cave.json, so the parse has to succeed on the file's name alone, without a
// layout to read.
TEST(HostOptions, ScreenOptionsReachTheirFields) {
    HostOptions options;
    QString error;
    ASSERT_EQ(parse({"--screens", "cave.json", "--stereo", "top-bottom", "--head", "0.1,1.6,-0.25"},
                    &options, &error),
              ParseResult::Run)
        << qPrintable(error);
    EXPECT_EQ(options.screens, QDir::current().absoluteFilePath("cave.json"));
    EXPECT_EQ(options.stereo, "top-bottom");
    // A flag of its own tells a head that was given from one that was not. Any finite position is
    // allowed, so no value of the three numbers could serve as a mark for "not given".
    EXPECT_TRUE(options.headGiven);
    EXPECT_DOUBLE_EQ(options.head[0], 0.1);
    EXPECT_DOUBLE_EQ(options.head[1], 1.6);
    EXPECT_DOUBLE_EQ(options.head[2], -0.25);
}

// Runs several command lines one after another: the defaults first, then a followed scenario with
// both kinds of listening, then explicit limits, and last the forms that --listen takes.
TEST(HostOptions, LiveOptionsReachTheirFields) {
    HostOptions options;
    QString error;
    ASSERT_EQ(parse({}, &options, &error), ParseResult::Run) << qPrintable(error);
    EXPECT_FALSE(options.follow);
    EXPECT_TRUE(options.listenHost.isEmpty());
    EXPECT_TRUE(options.listenLocal.isEmpty());
    // 256 MiB, that is 268435456 bytes. The limit on pending bytes checked below is derived from
    // it.
    EXPECT_EQ(options.maxDocument, 256LL * 1024 * 1024);
    EXPECT_DOUBLE_EQ(options.messageDeadline, 10);
    EXPECT_EQ(options.maxAttributes, 1000);
    // Twice the default document limit: 2 * 268435456 = 536870912 bytes. When one of the two
    // defaults changes, this relation has to be kept or changed on purpose.
    EXPECT_EQ(options.maxPending, 2 * 256LL * 1024 * 1024);
    EXPECT_EQ(options.maxClientOutput, 4LL * 1024 * 1024);
    // Tells the default of one frame from an explicit "--frames 1", which would leave the same
    // number in the frames field.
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
    // Follows from the 4096 given on this command line and not from the default limit, so the
    // parser has to work it out after it has read --max-document.
    EXPECT_EQ(options.maxPending, 8192); // twice --max-document
    EXPECT_TRUE(options.framesGiven);
    // Starts again from a fresh object. Otherwise the listenLocal and maxDocument of the previous
    // parse could stay behind and make a later check pass or fail for the wrong reason.
    options = HostOptions();
    ASSERT_EQ(parse({"--listen", "5000", "--max-pending", "1000", "--max-client-output", "50"},
                    &options, &error),
              ParseResult::Run)
        << qPrintable(error);
    // An explicit --max-pending wins over the derived value. It is kept as given although 1000
    // bytes is far less than the default document limit of 268435456.
    EXPECT_EQ(options.maxPending, 1000);
    EXPECT_EQ(options.maxClientOutput, 50);
    options = HostOptions();
    ASSERT_EQ(parse({"--listen", "0.0.0.0:7000"}, &options, &error), ParseResult::Run);
    EXPECT_EQ(options.listenHost, "0.0.0.0");
    EXPECT_EQ(options.listenPort, 7000);
    options = HostOptions();
    // The brackets part the colons of an IPv6 address from the one before the port. They are not
    // kept: "[::1]:7001" gives the host "::1" and the port 7001.
    ASSERT_EQ(parse({"--listen", "[::1]:7001"}, &options, &error), ParseResult::Run);
    EXPECT_EQ(options.listenHost, "::1");
    EXPECT_EQ(options.listenPort, 7001);
}

TEST(HostOptions, TrackerOptionReachesItsFields) {
    HostOptions options;
    QString error;
    ASSERT_EQ(parse({}, &options, &error), ParseResult::Run) << qPrintable(error);
    // An empty host is what the options hold when no tracker was asked for. Every form in the
    // table below fills it, even those that name no host.
    EXPECT_TRUE(options.trackerHost.isEmpty());
    // clang-format off
    const struct {
        // The text after --tracker. Leaving the host out, as in "udp:5000", and leaving it empty,
        // as in "udp::5001", both give the loopback address; a bracketed IPv6 host loses its
        // brackets.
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
        // Resets the options for each row, so that a host or port left by the row before cannot
        // pass for this row's result.
        options = HostOptions();
        ASSERT_EQ(parse({"--tracker", c.value}, &options, &error), ParseResult::Run)
            << qPrintable(error);
        EXPECT_EQ(options.trackerHost, c.host) << c.value;
        EXPECT_EQ(options.trackerPort, c.port) << c.value;
    }
}

// --labels takes a field when the next argument is no option, or after "=".
TEST(HostOptions, LabelsTakeAnOptionalField) {
    // clang-format off
    const struct {
        QStringList arguments;
        bool labels;
        // Empty both when --labels is missing and when it stands alone, so only the labels flag
        // tells these two apart.
        const char* field;
        // Shows that the option after --labels is still read as an option. In "--labels --overlay"
        // the overlay must be switched on, and "--overlay" must not become the field's name.
        bool overlay;
    } cases[] = {
        {{}, false, "", false},
        {{"--labels"}, true, "", false},
        {{"--labels", "--overlay"}, true, "", true},
        {{"--labels", "callsign"}, true, "callsign", false},
        {{"--labels=marking", "--overlay"}, true, "marking", true},
        {{"--overlay", "--labels", "callsign"}, true, "callsign", true},
    };
    // clang-format on
    for (const auto& c : cases) {
        HostOptions options;
        QString error;
        // The rows have no names, so the failure message joins the arguments to show which command
        // line it was.
        ASSERT_EQ(parse(c.arguments, &options, &error), ParseResult::Run)
            << qPrintable(c.arguments.join(' ')) << ": " << qPrintable(error);
        EXPECT_EQ(options.labels, c.labels) << qPrintable(c.arguments.join(' '));
        EXPECT_EQ(options.labelField, c.field) << qPrintable(c.arguments.join(' '));
        EXPECT_EQ(options.overlay, c.overlay) << qPrintable(c.arguments.join(' '));
    }
}

struct StartViewCase {
    const char* name;
    QStringList arguments;
    float view[3];
    // In the order of --turn: pitch, heading, roll.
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

// The stage's own start applies only when neither --view nor --turn is given. With earthstage and
// "--view 1,2,3" the turn is 0,0,0 and not the stage's -35,20,0. An explicit "--view 0,0,0" counts
// as given too, so the parser must look at whether the option is present and not at whether its
// value is zero.
TEST_P(StartView, IsTheOriginUnlessTheStageOrTheOptionsSayOtherwise) {
    const StartViewCase& c = GetParam();
    HostOptions options;
    QString error;
    ASSERT_EQ(parse(c.arguments, &options, &error), ParseResult::Run) << qPrintable(error);
    for (int i = 0; i < 3; ++i) {
        // An exact comparison is sound here, since the values in the table are whole numbers that
        // a float holds without rounding.
        EXPECT_EQ(options.view[i], c.view[i]) << i;
        EXPECT_EQ(options.turn[i], c.turn[i]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(HostOptions, StartView, ::testing::ValuesIn(startViewCases), CaseName());

TEST(HostOptions, TheStrictCheckAndTheOverlaysScreenReachTheirFields) {
    HostOptions options;
    QString error;
    ASSERT_EQ(parse({"--check", "--strict", "--overlay-screen", "left"}, &options, &error),
              ParseResult::Run)
        << qPrintable(error);
    EXPECT_TRUE(options.check);
    EXPECT_TRUE(options.strict);
    // The name is stored without being checked against a layout: "left" is accepted here although
    // no --screens is given. A name that the layout lacks is refused later, when the host runs.
    EXPECT_EQ(options.overlayScreen, "left");
    HostOptions defaults;
    ASSERT_EQ(parse({}, &defaults, &error), ParseResult::Run);
    EXPECT_FALSE(defaults.strict);
    EXPECT_TRUE(defaults.overlayScreen.isEmpty());
}

// These end with ExitOk, a result apart from Run and Error, so a caller can stop without reporting
// a failure. "-v" belongs with --version; --verbose, which lets the run go on, is a different
// option.
TEST(HostOptions, HelpAndVersionEndTheRunWithoutAnError) {
    for (const char* argument : {"--help", "--help-all", "--version", "-v"}) {
        HostOptions options;
        QString error;
        EXPECT_EQ(parse({argument}, &options, &error), ParseResult::ExitOk) << argument;
        EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
    }
}

// One command line that is accepted, with the warnings it must give. An empty list is a demand as
// well: that nothing is warned of.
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
    {"StrictWithoutCheck", {"--strict"}, {"--strict does nothing without --check"}},
    {"NoneForAStrictCheck", {"--check", "--strict"}, {}},
    {"NoneForLiveLimits", {"--listen-local", "sim", "--max-document", "100", "--message-deadline", "1"}, {}},
    {"NoneForAFollowedFilesLimit", {"-s", "a.xml", "--follow", "--max-document", "100"}, {}},
    {"MaxDocumentWithNothingLive", {"--max-document", "100"}, {"--max-document does nothing without --follow, --listen or --listen-local"}},
    {"DeadlineWithoutClients", {"-s", "a.xml", "--follow", "--message-deadline", "1"}, {"--message-deadline does nothing without --listen or --listen-local"}},
    {"ClientBoundsWithoutClients", {"-s", "a.xml", "--follow", "--max-pending", "10", "--max-client-output", "10"}, {"--max-pending does nothing without --listen or --listen-local", "--max-client-output does nothing without --listen or --listen-local"}},
    {"NoneForAReplaysOwnOptions", {"--replay", "r.rec", "-d", "stage", "-w", "--video", "v.mp4", "--video-fps", "25", "--shots-dir", "s", "--replay-anyway"}, {}},
    {"WhatTheRecordingGivesWithAReplay", {"--replay", "r.rec", "--size", "10x10", "--listen", "5000"}, {"--size does nothing with --replay", "--listen does nothing with --replay"}},
    {"ReplayAnywayWithoutAReplay", {"--replay-anyway"}, {"--replay-anyway does nothing without --replay"}},
    {"WallsAndFieldOfViewWithScreens", {"--screens", "l.json", "--contexts", "2", "--wall-angle", "30", "--fov", "60"}, {"--contexts does nothing with --screens", "--wall-angle does nothing with --screens", "--fov does nothing with --screens"}},
};
// clang-format on

class OptionWarning : public ::testing::TestWithParam<WarningCase> {};

// An option without effect in the chosen mode must not stop the run, so the parse has to return
// Run and report the option only through the list of warnings.
TEST_P(OptionWarning, NamesOptionsThatDoNothingInTheChosenMode) {
    const WarningCase& c = GetParam();
    HostOptions options;
    QString error;
    QStringList warnings;
    // Calls the parser directly, since the helper parse() has no way to hand over the list of
    // warnings.
    ASSERT_EQ(parseHostOptions(QStringList{"stagehost"} + c.arguments, &options, &error, &warnings),
              ParseResult::Run)
        << qPrintable(error);
    // Has to stop the test on a mismatch, because the loop below uses one index for both lists and
    // would run past the end of the shorter one. It also catches warnings that the row does not
    // expect.
    ASSERT_EQ(warnings.size(), c.warnings.size()) << qPrintable(warnings.join('\n'));
    // Compares position by position, so the order counts, and it need not be the command line's:
    // with "--output a.png --frames 2" in a window, the warning about --frames still comes first.
    for (int i = 0; i < warnings.size(); ++i)
        EXPECT_TRUE(warnings[i].startsWith(c.warnings[i])) << qPrintable(warnings[i]);
}

// Shares its prefix with the other two tables. The fixture's name is part of the full test name,
// so a row here may have the same name as one in another table.
INSTANTIATE_TEST_SUITE_P(HostOptions, OptionWarning, ::testing::ValuesIn(warningCases), CaseName());

} // namespace
