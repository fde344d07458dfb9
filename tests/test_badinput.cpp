// Bad inputs given to the host: scenario, definition, height-map and globe files, command
// strings and scripts that are missing, empty, truncated, binary, oversized, cyclic, deeply
// nested, of very long names or of a wrong encoding, and a host without an X display for
// GLUT; each row of docs/bad-input.md.
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <utility>

#include "casename.h"
#include "demfixture.h"
#include "fixtures.h"
#include "hostiledocuments.h"

namespace {

// The stage directory lies two levels down, so that the globe tile, which the scene looks up
// at ../../data/globe/elevation_map/g10g, lands inside the temporary directory too.
const char* const STAGE = "a/b/";
// A path from the root of the temporary directory, so it goes to write(), directory() and fifo()
// as it stands. Joined to the stage directory instead, it would give a/b/data/globe/..., where the
// lookup through ../../ does not arrive.
const char* const GLOBE = "data/globe/elevation_map/g10g";

// Some expected positions depend on this text. It has to stay on one line, because a second root
// element appended after a line break is expected at 2:8. The truncated case keeps the first 60
// bytes, which end inside the command's "<name" just before its ">", and expects the error at
// 1:60. Rows also look for the type "ship" in the output, and chain() puts this document at its
// far end.
const char* definition() {
    return "<scene><scenario_object_type><name>ship</name><command><name>forward</name>"
           "<type>0</type></command></scenario_object_type><command><name>Start simulation"
           "</name><type>0</type></command></scene>";
}

// Everything before the terrain name stands on one line and is 104 characters long, which is why
// the check of a height map that does not exist expects 1:104, the end of the "<terrain>" tag.
// Changing the object's identifier, type or translation moves that column. An empty name is
// allowed, and gives the object alone with an empty terrain element.
QByteArray scenarioWithTerrain(const QByteArray& terrain) {
    return "<scenario><object object_id=\"s1\" object_type=\"ship\"><translation>0:0:-10"
           "</translation></object><terrain>" +
           terrain + "</terrain></scenario>";
}

// The parts part(0) to part(times - 1), one after the other.
QByteArray joined(int times, const std::function<QByteArray(int)>& part) {
    // Stays empty when times is zero or negative, as the loop below then does not run.
    QByteArray out;
    // The index rises by one for each call, so a callback that numbers its output yields 0, 1, 2
    // and so on in document order.
    for (int k = 0; k < times; ++k)
        out += part(k);
    return out;
}

// Used for inputs whose size or depth is the point. Calling it for an opening tag and again for
// the closing tag with the same count gives balanced nesting, so that depth is what such a
// document tests and not a missing end tag.
QByteArray repeated(const QByteArray& part, int times) {
    // The callback ignores its index. Capturing part by reference is sound because joined() has
    // finished with the callback by the time it returns.
    return joined(times, [&](int) { return part; });
}

// A scenario of many objects of the type "ship", in rows of a hundred going back.
QByteArray manyObjects(int count) {
    // The identifiers o0, o1, ... are distinct, so the objects of one document do not collide by
    // name. With 20000 objects the last is o19999, at x = 99 in the row at z = -249.
    return "<scenario>" +
           joined(count,
                  [](int k) {
                      // The remainder gives the place in the row and the integer quotient gives
                      // the row. For k = 250 the translation is 50:0:-52, since 250 % 100 is 50
                      // and 50 + 250 / 100 is 52.
                      return "<object object_id=\"o" + QByteArray::number(k) +
                             "\" object_type=\"ship\"><translation>" + QByteArray::number(k % 100) +
                             ":0:-" + QByteArray::number(50 + k / 100) + "</translation></object>";
                  }) +
           "</scenario>";
}

// A definition of many types t0, t1, ..., each with the command "forward".
QByteArray manyTypes(int count) {
    // The numbering lets a row prove that the document was read to its end: with 5000 types it
    // looks for t4999, the last one written.
    return "<scene>" +
           joined(count,
                  [](int k) {
                      // The command name repeats from type to type, while the type name is unique
                      // through k.
                      return "<scenario_object_type><name>t" + QByteArray::number(k) +
                             "</name><command><name>forward</name><type>0</type></command>"
                             "</scenario_object_type>";
                  }) +
           "</scene>";
}

// Attributes a0="0" a1="1" ..., each after a blank.
QByteArray attributes(int count) {
    // The names differ because an XML element may not carry the same attribute twice; a repeated
    // name would make the document malformed before its number of attributes came into question.
    // The count of 100000 used by the rows lies far above the 1000 that the expected message names
    // as the limit.
    return joined(count, [](int k) {
        // The leading blank lets the result be put straight after an element name or after another
        // attribute, as in "<object object_id=\"a\"" + attributes(n).
        return " a" + QByteArray::number(k) + "=\"" + QByteArray::number(k) + "\"";
    });
}

// Little-endian UTF-16 with its byte order mark.
QByteArray utf16(const QString& text) {
    // The bytes ff fe are the mark of little-endian order, so the loop below has to write the low
    // byte first to agree with it.
    QByteArray bytes("\xff\xfe", 2);
    // Goes by UTF-16 code units, not by characters: a character outside the basic plane comes as
    // two surrogates, and writing both in turn is its correct encoding.
    for (const QChar c : text) {
        // Low byte, then high byte: U+00E9 becomes e9 00, and an ASCII letter becomes its own code
        // followed by a zero byte.
        bytes += char(c.unicode() & 0xff);
        bytes += char(c.unicode() >> 8);
    }
    return bytes;
}

// The content is computed and not random, so a failing row fails the same way on the next run. The
// length is 8 + 1024 = 1032 bytes, and the globe row that repeats this block divides by 1032 to
// reach the size it wants; a change of length has to be made there too.
QByteArray binary() {
    // The PNG signature comes first. Its byte 0x89 cannot begin a UTF-8 character, so an XML
    // reader that expects UTF-8 stops at the very start, which is why the definition row expects
    // the position 1:1.
    QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
    // As 37 is odd, the values modulo 256 repeat only after 256 steps, so the 1024 bytes run four
    // times through all byte values, zero and line breaks included. The sequence starts 11, 48,
    // 85; at k = 7 the sum is 270, which is masked to 14.
    for (int k = 0; k < 1024; ++k)
        bytes += char((k * 37 + 11) & 0xff);
    return bytes;
}

// A DEM whose header announces profiles of the given grid, cut to length bytes (-1: whole).
QByteArray dem(int profiles, int samples, int length = -1, const QByteArray& count = {}) {
    // The fixture is built with the true grid first and altered afterwards, so the profiles
    // written stay as many as asked for while the header may claim something else.
    DemFixture fixture = DemFixture::flat(profiles, samples, 5);
    // Text and not a number, so that a row can announce a count which no real grid has. With two
    // profiles and "999999" the host is expected to stop in profile 3 of 999999, the first one
    // that is not there; "-5" is to be refused as out of range. With the default, the truncated
    // row still sees the real count, 5.
    fixture.profileCount = count;
    QByteArray bytes = fixture.bytes();
    // The cut is counted from the start of the file, header included. For 1024 * 3 + 300 = 3372
    // bytes, the header and two profiles of one 1024-byte record each are whole and 300 bytes of
    // the third profile remain, hence the expected "profile 3 of 5". A length beyond the end
    // leaves the bytes whole.
    return length < 0 ? bytes : bytes.left(length);
}

// What a row's make step works on. There are two roots to keep apart: file() takes names below the
// stage directory, while write() and makeDirectory() take paths from the temporary directory above
// it, where the globe tile lives.
struct Stage {
    StageDir dir;
    void write(const QString& path, const QByteArray& content) { dir.write(path, content); }
    void file(const QString& name, const QByteArray& content) { dir.write(STAGE + name, content); }
    // Creates the parents as well and accepts a directory that is there already, so a step may
    // name one the test has made before.
    void makeDirectory(const QString& path) { QDir(dir.path()).mkpath(path); }
    // Ends with a slash because STAGE does, so a name can be appended directly.
    QString stageDir() const { return dir.path() + "/" + STAGE; }
};

// The rows fill this by position, so a new member belongs at the end and needs a default, or the
// rows have to be changed with it. The last two members have defaults and are left out by the rows
// that do not need them.
struct BadInput {
    const char* name;
    const char* stage; // plug-in
    // Runs in the test's process before the host starts. A null function is allowed and leaves the
    // stage directory empty, which is how the rows about a missing definition are made.
    std::function<void(Stage&)> make;
    QStringList arguments; // after the stage options; relative paths are below the stage dir
    // The rows expect 1 where the host refuses to go on, and 0 where it reports the trouble and
    // still runs to its end.
    int exitCode;
    // Matched as plain substrings of the whole output, each for itself: neither their order nor
    // how often they occur is checked.
    QStringList shown;            // each appears in what the host prints
    // Shows that a step was not reached. The rows where the host stops at a bad definition list
    // the scene's own error here, which would appear if the scene had gone on to open the file
    // itself.
    QStringList absent;           // none of them appears
    QStringList environment = {}; // NAME=value settings of the host's environment
    // When left empty, the host meets the end of its standard input at once, since the test closes
    // the channel in any case.
    QByteArray input = {};        // the host's standard input
};

// Every input below carries the definition of one type "ship", unless it is about the
// definition itself.
void withDefinition(Stage& s) {
    // The scene looks for its definition under this fixed name, so the helpers that are not about
    // the definition call this first; otherwise the host would stop at the missing definition and
    // not at the input under test. It can also stand in the table as a make step by itself.
    s.file("scene/basicstage.scn", definition());
}

// Returns a step for later instead of writing at once: the table is built before any temporary
// directory exists. The content is captured by value because the argument is usually a temporary
// that is gone when the step runs.
std::function<void(Stage&)> scenario(const QByteArray& content) {
    return [content](Stage& s) {
        withDefinition(s);
        // The name has to agree with the one in SCENARIO and in the --check rows.
        s.file("scenario.xml", content);
    };
}

// Does not call withDefinition(), because the content given here takes the place of that very
// file.
std::function<void(Stage&)> definitionFile(const QByteArray& content) {
    return [content](Stage& s) { s.file("scene/basicstage.scn", content); };
}

// The scenario is sound and names the map by a relative path, so what the host reports about
// "map.dem" comes from the content alone. The same step serves the drawing rows, which expect exit
// status 0, and the --check rows, which expect 1 for a bad map.
std::function<void(Stage&)> heightMap(const QByteArray& content) {
    return [content](Stage& s) {
        withDefinition(s);
        s.file("scenario.xml", scenarioWithTerrain("map.dem"));
        s.file("map.dem", content);
    };
}

// Writes no definition and no world map, so its rows pass --keep-going. The sizes are counted in
// rows of 10800 two-byte samples, 21600 bytes each: 10800 * 2 * 3 / 2 + 1 = 32401 bytes are one
// and a half rows and an odd byte, and 84 copies of the 1032-byte block are 86688 bytes, a little
// over four rows.
std::function<void(Stage&)> globe(const QByteArray& content) {
    return [content](Stage& s) { s.write(GLOBE, content); };
}

// The content is written byte for byte, so a script may hold NUL bytes, lack its last line break
// or be in another encoding. The file name has to agree with SCRIPT.
std::function<void(Stage&)> script(const QByteArray& content) {
    return [content](Stage& s) {
        withDefinition(s);
        s.file("run.script", content);
    };
}

// The definition and a scenario whose terrain is the given name, and no file of that name.
std::function<void(Stage&)> terrainNamed(const QByteArray& name) {
    // The name may also be an absolute path such as /dev/zero. Combined through inOrder() with
    // directory() or fifo(), it makes the scenario name something that exists but is not a regular
    // file.
    return [name](Stage& s) {
        withDefinition(s);
        s.file("scenario.xml", scenarioWithTerrain(name));
    };
}

// Files below the stage directory.
std::function<void(Stage&)> stageFiles(const QVector<std::pair<QString, QByteArray>>& files) {
    // Serves definitions that name other documents, where several files have to exist together. No
    // definition is added, so the list has to bring its own scene/basicstage.scn.
    return [files](Stage& s) {
        for (const auto& file : files)
            s.file(file.first, file.second);
    };
}

// A directory below the temporary directory.
std::function<void(Stage&)> directory(const QString& path) {
    // Given the path of a file the host expects, this puts a directory in its place. The path
    // starts at the temporary directory, so a place in the stage needs STAGE in front.
    return [path](Stage& s) { s.makeDirectory(path); };
}

// A FIFO below the temporary directory: reading it would wait for a writer that never comes.
std::function<void(Stage&)> fifo(const QString& path) {
    // As with directory(), the path starts at the temporary directory and not at the stage.
    return [path](Stage& s) {
        const QString full = s.dir.path() + "/" + path;
        // mkfifo() does not create parents, and some of these paths, such as the one of the globe
        // tile, lie in directories that nothing has made yet.
        QDir().mkpath(QFileInfo(full).path());
        // A fatal assertion returns from the function it stands in, here the lambda, which
        // therefore has to return void. The test is marked as failed, but its body goes on after
        // the step.
        ASSERT_EQ(mkfifo(QFile::encodeName(full).constData(), 0600), 0);
    };
}

// The steps one after the other.
std::function<void(Stage&)> inOrder(const QVector<std::function<void(Stage&)>>& steps) {
    // The steps share one stage, so a later one can build on what an earlier one wrote, for
    // example a definition that names scene/f.xml and then the FIFO of that name. Unlike a row's
    // make, a step is not checked for null, and calling an empty function would throw.
    return [steps](Stage& s) {
        for (const auto& step : steps)
            step(s);
    };
}

// A height map of three profiles of ten samples whose first profile claims the given count.
QByteArray demWithFirstSampleCount(const QByteArray& count) {
    // The header keeps its true count of three profiles, so the expected "profile 1 of 3" shows
    // that the reader ran out of data while looking for the samples the first profile claims.
    DemFixture fixture = DemFixture::flat(3, 10, 5);
    fixture.sampleCounts = {count};
    return fixture.bytes();
}

// A height map of three profiles of ten samples whose first profile's numbers stand three
// columns left of their places, so that they are read in order, and hold text among them.
QByteArray demWithTextAmongNumbers() {
    // Starts from a sound map and changes bytes in the first profile's record only; the length of
    // the file and the place of the records after it stay as they were.
    QByteArray bytes = DemFixture::flat(3, 10, 5).bytes();
    // The header fills one record, so the first profile starts at this offset.
    const int first = demlayout::RECORD_LENGTH;
    // Taking three bytes from the front moves the record to the left, and three blanks at its end
    // make up for them. The insertion point is reckoned after the removal: the shortened record
    // ends at first + RECORD_LENGTH - 3. Without the blanks the later profiles would move as well.
    bytes.remove(first, 3).insert(first + demlayout::RECORD_LENGTH - 3, "   ");
    // Six bytes replace six, three blanks and three letters, so that nothing behind them shifts.
    bytes.replace(first + 170, 6, "   abc");
    return bytes;
}

// A fixture file of the DEM tests.
QByteArray demFixture(const char* name) {
    // A fixture that cannot be opened gives empty content and no error here. Its row still fails,
    // because an empty map is reported as ending in its header and not in profile 11 of 24.
    QFile file(QString(STAGEVIEW_SOURCE_DIR) + "/tests/fixtures/dem/" + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A relative name: it is found because the test starts the host with the stage directory as its
// working directory.
const QStringList SCENARIO = {"--scenario", "scenario.xml"};
const QStringList SCRIPT = {"--script", "run.script"};
// The scene's message for a definition that it could open but not use, such as an empty, truncated
// or cyclic one. Rows expect it where the scene gets to read the file, and list it as absent where
// the host has to stop before that.
const char* const CANNOT_READ_DEFINITION = "ERROR: cannot read scene definition file";
// The scene's message for a definition that it could not open at all: one that does not exist, is
// a directory or is a FIFO.
const char* const CANNOT_OPEN_DEFINITION = "ERROR: cannot open scene definition file";
// Qt's own connection goes to the test's display; GLUT looks for the one DISPLAY names.
const QStringList QT_ON_OWN_DISPLAY = {"-display", QString::fromLocal8Bit(qgetenv("DISPLAY"))};
// Put over the DISPLAY of the environment. Qt is given its display by argument, so that GLUT alone
// meets a display it cannot use, and the expected warning quotes this name.
const QStringList NO_GLUT_DISPLAY = {"DISPLAY=:9999"};
// Turns an unusable definition from a reason to stop, with exit status 1, into a message after
// which the host runs on and ends with 0. The earthstage rows need it because their stage has no
// definition.
const QStringList KEEP_GOING = {"--keep-going"};
// The host's own report of a definition it cannot use, after the file's place.
const char* const DEFINITION_AT = "a/b/scene/basicstage.scn:";
// Has to match the host's text word for word, without a line break in it. The rows that expect it
// also expect exit status 1.
const char* const CANNOT_USE_DEFINITION =
    "stagehost: cannot use the scene definition: the basicstage scene reads its definition "
    "from scene/basicstage.scn in the stage directory";

// A chain of scenario documents, each naming the next, that ends at a definition document.
void chain(Stage& s, int length) {
    // Writes c0 to c(length - 1), each naming its successor. Counted from the documents that
    // basicstage.scn names, c0 is at depth 1 and c(length) at depth length + 1. With 63 the
    // definition lies at depth 64 and is still read; with 64 it is c64 at depth 65, the document
    // the expected error names.
    for (int k = 0; k < length; ++k)
        s.file(QStringLiteral("scene/c%1.xml").arg(k),
               QStringLiteral("<scenario><scene>scene/c%1.xml</scene></scenario>")
                   .arg(k + 1)
                   .toUtf8());
    // Takes the number that the last document of the loop names. For a length of zero this is c0,
    // which basicstage.scn then names directly.
    s.file(QStringLiteral("scene/c%1.xml").arg(length), definition());
    // The entry to the chain is itself a scenario document in the place of the definition, which
    // the scene accepts and follows.
    s.file("scene/basicstage.scn", "<scenario><scene>scene/c0.xml</scene></scenario>");
}

// Holds no state of its own: a row brings all that differs, and the test body makes a new stage
// for it.
class HostBadInput : public ::testing::TestWithParam<BadInput> {};

// Prepares the stage, runs the real host as a separate process and judges it by exit status and
// output. A host that crashes or hangs is thus a failed row and does not take the test program
// down with it.
TEST_P(HostBadInput, GivesItsExitStatusAndMessage) {
    const BadInput& c = GetParam();
    // Declared before the process, so it is destroyed after it: if an assertion leaves the test
    // early, the QProcess destructor ends a host that is still running before the stage goes.
    Stage stage;
    // Done for every row, since a null make step writes nothing and the host still needs the
    // directory as its working directory and for --stage-dir.
    stage.makeDirectory(STAGE);
    if (c.make)
        c.make(stage);

    // The scene's debug output is part of what is checked.
    QStringList arguments{"--stage", c.stage, "--size", "64x48", "--verbose"};
    // A row about the option itself brings its own --stage-dir, which must not compete with the
    // usual one.
    if (!c.arguments.contains("--stage-dir"))
        arguments << "--stage-dir" << stage.stageDir();
    // Starts from the test's own environment, so that the host keeps the display and library paths
    // it needs; a setting of the row replaces a variable of the same name.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The name is the part before the first "=" and the value is all that follows, so a value may
    // contain "=" itself. "DISPLAY=:9999" gives DISPLAY and ":9999".
    for (const QString& setting : c.environment)
        environment.insert(setting.section('=', 0, 0), setting.section('=', 1));
    QProcess host;
    host.setProcessEnvironment(environment);
    // The relative file names in the rows' arguments are resolved from here. Like the environment,
    // it has to be set before start() to have an effect.
    host.setWorkingDirectory(stage.stageDir());
    host.start(STAGEVIEW_HOST, arguments + c.arguments);
    // Without this, a host program that cannot be launched would show up further down as missing
    // messages.
    ASSERT_TRUE(host.waitForStarted());
    // The bytes are only queued here, and closeWriteChannel() takes effect once they are written,
    // so the two calls belong in this order. Without the close, a host that reads its scenario
    // from "-" would wait for more input until the time limit.
    host.write(c.input);
    host.closeWriteChannel();
    // A host waiting on a FIFO or a device fails here instead of hanging the test.
    ASSERT_TRUE(host.waitForFinished(240000)) << "the host did not finish";
    // Standard output comes first and standard error after it, so the order between the two
    // streams is lost. An expected text may span several lines but has to come from a single
    // stream.
    const QString output = QString::fromLocal8Bit(host.readAllStandardOutput()) +
                           QString::fromLocal8Bit(host.readAllStandardError());
    // Limits what a failure prints, as some rows use names of up to a million characters. The
    // searches below still go through the whole output.
    const std::string shown = output.left(4000).toStdString();
    // A crash ends the test here, because the exit code of a process that did not exit normally
    // means nothing.
    ASSERT_EQ(host.exitStatus(), QProcess::NormalExit) << shown;
    // Does not end the test, so a wrong exit code is reported together with the texts that are
    // missing or unwanted.
    EXPECT_EQ(host.exitCode(), c.exitCode) << shown;
    for (const QString& text : c.shown)
        EXPECT_TRUE(output.contains(text)) << "missing \"" << text.toStdString() << "\" in\n"
                                           << shown;
    // Under the sanitizer builds the host is instrumented as well.
    for (const QString& text : c.absent + QStringList{"Sanitizer", "runtime error:"})
        EXPECT_FALSE(output.contains(text)) << "\"" << text.left(80).toStdString() << "\" in\n"
                                            << shown;
}

// An element name beyond the XML reader's 4 096 characters: Qt 5's reader says so, Qt 6's cuts
// the name there and stops at the rest.
const char* const longElementNameMessage = QT_VERSION_MAJOR >= 6
                                               ? "Expected '>' or '/', but got '[a-zA-Z]'."
                                               : "exceeds implementation limits (4KiB characters)";

// clang-format off
const BadInput cases[] = {
    // Scenario documents.
    {"ScenarioMissing",                       "basicstage", withDefinition, SCENARIO, 1, {"stagehost: cannot open scenario"}, {}},
    {"ScenarioEmpty",                         "basicstage", scenario(""), SCENARIO, 1, {"cannot read scenario", "Premature end of document.\nLine 1, column 0"}, {}},
    {"ScenarioTruncated",                     "basicstage", scenario("<scenario><object object_id=\"a\" object_type=\"ship\"><translation>1:2"), SCENARIO, 1, {"Premature end of document.\nLine 1, column 67"}, {}},
    {"ScenarioBinary",                        "basicstage", scenario(binary()), SCENARIO, 1, {"Encountered incorrectly encoded content."}, {}},
    {"ScenarioLatin1BytesInUtf8",             "basicstage", scenario("<?xml version=\"1.0\" encoding=\"UTF-8\"?><scenario><object object_id=\"\xe9t\xe9\"/>" "</scenario>"), SCENARIO, 1, {"Encountered incorrectly encoded content.\nLine 1, column 38"}, {}},
    {"ScenarioUnknownEncoding",               "basicstage", scenario("<?xml version=\"1.0\" encoding=\"klingon\"?><scenario/>"), SCENARIO, 1, {"Encoding klingon is unsupported"}, {}},
    {"ScenarioEncodingNameWithPercentSigns",  "basicstage", scenario("<?xml version=\"1.0\" encoding=\"%2x%1\"?><scenario/>"), SCENARIO, 1, {"%2x%1 is an invalid encoding name.\nLine 1, column 38"}, {}},
    {"ScenarioUtf16WithByteOrderMark",        "basicstage", scenario(utf16("<scenario><object object_id=\"\u00e9\" object_type=\"ship\"/>" "</scenario>")), SCENARIO, 0, {}, {"cannot read scenario"}},
    {"ScenarioWrongRoot",                     "basicstage", scenario("<scene/>"), SCENARIO, 1, {"The file is not an Scenario file.\nLine 1, column 8"}, {}},
    {"ScenarioDeeplyNestedInfo",              "basicstage", scenario("<scenario><info>" + repeated("<a>", 100000) + repeated("</a>", 100000) + "</info></scenario>"), SCENARIO, 1, {"Expected character data.\nLine 1, column 19"}, {}},
    {"ScenarioDeeplyNestedField",             "basicstage", scenario("<scenario><object object_id=\"a\"><translation>" + repeated("<x>", 100000) + repeated("</x>", 100000) + "</translation></object></scenario>"), SCENARIO, 1, {"Expected character data."}, {}},
    {"ScenarioVeryLongIdentifierAndType",     "basicstage", scenario("<scenario><object object_id=\"" + QByteArray(1000000, 'i') + "\" object_type=\"" + QByteArray(100000, 't') + "\"><translation>1:2:3</translation></object></scenario>"), SCENARIO, 0, {}, {"cannot read scenario"}},
    {"ScenarioVeryLongElementName",           "basicstage", scenario("<scenario><object object_id=\"a\"><" + QByteArray(50000, 'f') + ">v</" + QByteArray(50000, 'f') + "></object></scenario>"), SCENARIO, 1, {"cannot read scenario", longElementNameMessage}, {}},
    {"ScenarioOversizedText",                 "basicstage", scenario("<scenario><object object_id=\"a\"><note>" + QByteArray(8 << 20, 'n') + "</note><translation>1:2:3</translation></object></scenario>"), SCENARIO, 0, {}, {"cannot read scenario"}},
    {"ScenarioManyObjects",                   "basicstage", scenario(manyObjects(20000)), SCENARIO, 0, {}, {"cannot read scenario"}},
    {"ScenarioObjectOfUndeclaredType",        "basicstage", scenario("<scenario>\n<object object_id=\"t1\" object_type=\"tanker\"/>\n</scenario>"), SCENARIO, 0, {"stagehost: warning: ", "scenario.xml:2:45: object \"t1\" is of type \"tanker\", which the definition does not declare"}, {}},
    {"ScenarioIsAFifo",                       "basicstage", inOrder({withDefinition, fifo(QString(STAGE) + "scenario.xml")}), SCENARIO, 1, {"stagehost: cannot open scenario ", "scenario.xml: is not a regular file"}, {}},
    {"ScenarioIsADevice",                     "basicstage", withDefinition, {"--scenario", "/dev/null"}, 1, {"stagehost: cannot open scenario /dev/null: is not a regular file"}, {}},
    {"ScenarioIsADirectory",                  "basicstage", withDefinition, {"--scenario", "scene"}, 1, {"stagehost: cannot open scenario ", "scene: is a directory, not a file"}, {}},
    {"ScenarioFromStandardInput",             "basicstage", withDefinition, {"--scenario", "-"}, 0, {"scenarioObject:s1"}, {"cannot"}, {}, scenarioWithTerrain("")},
    {"ScenarioFromStandardInputCutShort",     "basicstage", withDefinition, {"--scenario", "-"}, 1, {"stagehost: cannot read scenario -:\nPremature end of document.\nLine 1, column 19"}, {}, {}, "<scenario><object a"},
    {"ScenarioWithAHundredThousandAttributes", "basicstage", scenario("<scenario>\n<object object_id=\"a\"" + attributes(100000) + "/></scenario>"), SCENARIO, 1, {"stagehost: ", "scenario.xml:2:1: an element with more than 1000 attributes (--max-attributes)", "stagehost: cannot use scenario "}, {"scenarioObject:"}},
    {"ScenarioEntityExpansion",               "basicstage", scenario(entityExpansion().document), SCENARIO, 1, {"scenario.xml:2:20: a document type declaration with an internal subset (\"[\"): its entity and attribute declarations are not read", "stagehost: cannot use scenario "}, {"scenarioObject:", "bad_alloc"}},
    {"CheckScenarioEntityExpansion",          "basicstage", scenario(entityExpansion().document), {"--check", "--scenario", "scenario.xml"}, 1, {"scenario.xml:2:20: a document type declaration with an internal subset"}, {}},
    {"ScenarioUtf16WithCjkText",              "basicstage", scenario(utf16CjkScenario()), SCENARIO, 0, {}, {"cannot read scenario", "attributes"}},
    {"ScenarioAttributesOverAGivenLimit",     "basicstage", scenario("<scenario><object object_id=\"a\" object_type=\"ship\" x=\"1\"/></scenario>"), SCENARIO + QStringList{"--max-attributes", "2"}, 1, {"scenario.xml:1:11: an element with more than 2 attributes (--max-attributes)"}, {}},
    {"ScenarioAttributesAtAGivenLimit",       "basicstage", scenario("<scenario><object object_id=\"a\" object_type=\"ship\"/></scenario>"), SCENARIO + QStringList{"--max-attributes", "2"}, 0, {"scenarioObject:a"}, {"attributes"}},
    {"ScenarioSecondRootElement",             "basicstage", scenario("<scenario><object object_id=\"a\" object_type=\"ship\"/></scenario>\n<scenario/>"), SCENARIO, 1, {"scenario.xml:2:11: Extra content at end of document.", "stagehost: cannot use scenario "}, {}},
    {"ScenarioTextAfterTheRoot",              "basicstage", scenario("<scenario/>\n\n  junk"), SCENARIO, 1, {"scenario.xml:3:3: Extra content at end of document."}, {}},
    {"CheckScenarioSecondRootElement",        "basicstage", scenario("<scenario/><scenario/>"), {"--check", "--scenario", "scenario.xml"}, 1, {"scenario.xml:1:22: Extra content at end of document."}, {}},
    {"ScenarioNamingItselfAsHeightMap",       "basicstage", scenario(scenarioWithTerrain("scenario.xml")), SCENARIO, 0, {"Error scenario.xml: file ends in its header"}, {}},

    // Scene definition files: the host checks the file first and stops at one that is
    // missing, unreadable or not well formed, with its place and the reason.
    {"DefinitionMissingStops",                "basicstage", nullptr, {}, 1, {DEFINITION_AT + QString("0:0: no such file"), CANNOT_USE_DEFINITION}, {CANNOT_OPEN_DEFINITION}},
    {"DefinitionIsADirectoryStops",           "basicstage", directory(QString(STAGE) + "scene/basicstage.scn"), {}, 1, {DEFINITION_AT + QString("0:0: is a directory, not a file")}, {CANNOT_OPEN_DEFINITION}},
    {"DefinitionIsAFifoStops",                "basicstage", fifo(QString(STAGE) + "scene/basicstage.scn"), {}, 1, {DEFINITION_AT + QString("0:0: is not a regular file")}, {CANNOT_OPEN_DEFINITION}},
    {"DefinitionEmptyStops",                  "basicstage", definitionFile(""), {}, 1, {DEFINITION_AT + QString("1:0: Premature end of document.")}, {CANNOT_READ_DEFINITION}},
    {"DefinitionTruncatedStops",              "basicstage", definitionFile(QByteArray(definition()).left(60)), {}, 1, {DEFINITION_AT + QString("1:60: Premature end of document.")}, {CANNOT_READ_DEFINITION}},
    {"DefinitionBinaryStops",                 "basicstage", definitionFile(binary()), {}, 1, {DEFINITION_AT + QString("1:1: Encountered incorrectly encoded content.")}, {CANNOT_READ_DEFINITION}},
    {"DefinitionLatin1BytesInUtf8Stops",      "basicstage", definitionFile("<?xml version=\"1.0\" encoding=\"UTF-8\"?><scene><scenario_object_type>" "<name>b\xe2t</name></scenario_object_type></scene>"), {}, 1, {DEFINITION_AT + QString("1:38: Encountered incorrectly encoded content.")}, {CANNOT_READ_DEFINITION}},
    {"DefinitionWrongRootStops",              "basicstage", definitionFile("<scenes/>"), {}, 1, {DEFINITION_AT + QString("1:9: the root element is \"scenes\", not \"scene\"")}, {CANNOT_READ_DEFINITION}},
    {"DefinitionPropertyUnderSceneStops",     "basicstage", definitionFile("<scene>\n<scenario_object_type><name>ship</name></scenario_object_type>\n<property><name>speed</name></property>\n</scene>"), {}, 1, {DEFINITION_AT + QString("3:16: Expected character data.")}, {CANNOT_READ_DEFINITION}},
    {"DefinitionWithAHundredThousandAttributes", "basicstage", definitionFile("<scene>\n<scenario_object_type" + attributes(100000) + "><name>ship</name></scenario_object_type></scene>"), {}, 1, {DEFINITION_AT + QString("2:1: an element with more than 1000 attributes (--max-attributes)"), CANNOT_USE_DEFINITION}, {CANNOT_READ_DEFINITION}},
    {"DefinitionEntityExpansion",             "basicstage", definitionFile(QByteArray(entityExpansion().document).replace("scenario", "scene")), {}, 1, {DEFINITION_AT + QString("2:17: a document type declaration with an internal subset"), CANNOT_USE_DEFINITION}, {CANNOT_READ_DEFINITION}},
    {"DefinitionEntityExpansionKeepGoing",    "basicstage", definitionFile(QByteArray(entityExpansion().document).replace("scenario", "scene")), KEEP_GOING, 0, {DEFINITION_AT + QString("2:17: a document type declaration with an internal subset"), "going on without it (--keep-going)"}, {CANNOT_READ_DEFINITION, "bad_alloc"}},
    {"DefinitionNamingAnEntityDocument",      "basicstage", stageFiles({{"scene/basicstage.scn", "<scenario><scene>scene/other.xml</scene><scene>scene/other.xml</scene></scenario>"}, {"scene/other.xml", QByteArray(entityExpansion().document).replace("scenario", "scene")}}), {}, 1, {"a/b/scene/other.xml:2:17: a document type declaration with an internal subset", CANNOT_USE_DEFINITION}, {CANNOT_READ_DEFINITION, "bad_alloc"}},
    {"DefinitionNamingACrowdedDocument",      "basicstage", stageFiles({{"scene/basicstage.scn", "<scenario><scene>scene/a.xml</scene></scenario>"}, {"scene/a.xml", "<scenario><scene>scene/b.xml</scene></scenario>"}, {"scene/b.xml", "<scene>\n<scenario_object_type" + attributes(100000) + "><name>ship</name></scenario_object_type></scene>"}}), {}, 1, {"a/b/scene/b.xml:2:1: an element with more than 1000 attributes (--max-attributes)", CANNOT_USE_DEFINITION}, {CANNOT_READ_DEFINITION}},
    {"DefinitionSecondRootElement",           "basicstage", definitionFile(QByteArray(definition()) + "\n<scene/>"), {}, 1, {DEFINITION_AT + QString("2:8: Extra content at end of document."), CANNOT_USE_DEFINITION}, {}},
    {"DefinitionWithoutTypesWarns",           "basicstage", definitionFile("<scene><command><name>Start simulation</name></command></scene>"), {}, 0, {"stagehost: warning: ", DEFINITION_AT + QString("1:63: declares no scenario_object_type"), CANNOT_READ_DEFINITION}, {}},
    // With --keep-going the scene reports and goes on without the definition.
    {"DefinitionMissing",                     "basicstage", nullptr, KEEP_GOING, 0, {DEFINITION_AT + QString("0:0: no such file"), CANNOT_OPEN_DEFINITION}, {}},
    {"DefinitionIsADirectory",                "basicstage", directory(QString(STAGE) + "scene/basicstage.scn"), KEEP_GOING, 0, {CANNOT_OPEN_DEFINITION}, {}},
    {"DefinitionEmpty",                       "basicstage", definitionFile(""), KEEP_GOING, 0, {CANNOT_READ_DEFINITION}, {}},
    {"DefinitionTruncated",                   "basicstage", definitionFile(QByteArray(definition()).left(60)), KEEP_GOING, 0, {CANNOT_READ_DEFINITION}, {}},
    {"DefinitionBinary",                      "basicstage", definitionFile(binary()), KEEP_GOING, 0, {CANNOT_READ_DEFINITION}, {}},
    {"DefinitionLatin1BytesInUtf8",           "basicstage", definitionFile("<?xml version=\"1.0\" encoding=\"UTF-8\"?><scene><scenario_object_type>" "<name>b\xe2t</name></scenario_object_type></scene>"), KEEP_GOING, 0, {CANNOT_READ_DEFINITION}, {}},
    // Well-formed scenario documents in the definition's place are read by the scene alone.
    {"DefinitionNamingItself",                "basicstage", definitionFile("<scenario><scene>scene/basicstage.scn</scene></scenario>"), {}, 0, {CANNOT_READ_DEFINITION}, {}},
    {"DefinitionCycleOfTwo",                  "basicstage", stageFiles({{"scene/basicstage.scn", "<scenario><scene>scene/other.xml</scene></scenario>"}, {"scene/other.xml", "<scenario><scene>scene/basicstage.scn</scene></scenario>"}}), {}, 0, {CANNOT_READ_DEFINITION}, {}},
    {"DefinitionChainSixtyFourDeep",          "basicstage", [](Stage& s) { chain(s, 63); }, {}, 0, {"scenarioObjectType:ship"}, {"ERROR:"}},
    {"DefinitionChainPastTheBound",           "basicstage", [](Stage& s) { chain(s, 64); }, {}, 0, {"ERROR: scene/c64.xml: scene definition documents nested deeper than 64\n", CANNOT_READ_DEFINITION}, {"scenarioObjectType:ship", "c65"}},
    {"DefinitionChainTwentyThousandDeep",     "basicstage", [](Stage& s) { chain(s, 20000); }, {}, 0, {"ERROR: scene/c64.xml: scene definition documents nested deeper than 64\n", CANNOT_READ_DEFINITION}, {"scenarioObjectType:ship"}},
    {"DefinitionIsAFifo",                     "basicstage", fifo(QString(STAGE) + "scene/basicstage.scn"), KEEP_GOING, 0, {CANNOT_OPEN_DEFINITION, "ERROR: scene/basicstage.scn: is not a regular file\n"}, {}},
    {"DefinitionListEntryIsAFifo",            "basicstage", inOrder({definitionFile("<scenario><scene>scene/f.xml</scene></scenario>"), fifo(QString(STAGE) + "scene/f.xml")}), {}, 0, {"ERROR: scene/f.xml: is not a regular file\n", CANNOT_READ_DEFINITION}, {}},
    {"DefinitionListEntryIsADevice",          "basicstage", definitionFile("<scenario><scene>/dev/null</scene></scenario>"), {}, 0, {"ERROR: /dev/null: is not a regular file\n", CANNOT_READ_DEFINITION}, {}},
    {"DefinitionListEntryIsADirectory",       "basicstage", inOrder({definitionFile("<scenario><scene>scene</scene></scenario>")}), {}, 0, {"ERROR: scene: is a directory, not a file\n", CANNOT_READ_DEFINITION}, {}},
    {"DefinitionDeeplyNestedUnknownElements", "basicstage", definitionFile("<scene><scenario_object_type><name>ship</name>" + repeated("<extra>", 50000) + repeated("</extra>", 50000) + "</scenario_object_type></scene>"), {}, 0, {"scenarioObjectType:ship"}, {"ERROR:"}},
    {"DefinitionVeryLongTypeName",            "basicstage", definitionFile("<scene><scenario_object_type><name>" + QByteArray(10000, 'x') + "</name></scenario_object_type></scene>"), {}, 0, {"scenarioObjectType:" + QString(31, 'x') + "\n"}, {QString(32, 'x'), "ERROR:"}},
    {"DefinitionManyTypes",                   "basicstage", definitionFile(manyTypes(5000)), {}, 0, {"scenarioObjectType:t4999"}, {"ERROR:"}},

    // Height-map files named by the scenario: reported, and the scene draws without them.
    {"HeightMapMissing",                      "basicstage", terrainNamed("missing.dem"), SCENARIO, 0, {"Error missing.dem: File not found"}, {}},
    {"HeightMapEmpty",                        "basicstage", heightMap(""), SCENARIO, 0, {"Error map.dem: file ends in its header"}, {}},
    {"HeightMapTruncated",                    "basicstage", heightMap(dem(5, 40, 1024 * 3 + 300)), SCENARIO, 0, {"Error map.dem: file ends in profile 3 of 5"}, {}},
    {"HeightMapBinary",                       "basicstage", heightMap(repeated(QByteArray(1, '\xff'), 5000)), SCENARIO, 0, {"mapRow = 0"}, {}},
    {"HeightMapOversizedProfileCount",        "basicstage", heightMap(dem(2, 10, -1, "999999")), SCENARIO, 0, {"Error map.dem: file ends in profile 3 of 999999"}, {}},
    {"HeightMapNegativeProfileCount",         "basicstage", heightMap(dem(2, 10, -1, "-5")), SCENARIO, 0, {"Error map.dem: profile count -5 is out of range"}, {}},
    {"HeightMapOversizedSampleCount",         "basicstage", heightMap(demWithFirstSampleCount("999999")), SCENARIO, 0, {"Error map.dem: file ends in profile 1 of 3"}, {}},
    {"HeightMapTruncatedOutOfColumns",        "basicstage", heightMap(demFixture("utm-truncated.dem")), SCENARIO, 0, {"Error map.dem: file ends in profile 11 of 24"}, {}},
    {"HeightMapTextAmongNumbers",             "basicstage", heightMap(demWithTextAmongNumbers()), SCENARIO, 0, {"Error map.dem: file ends in profile 1 of 3"}, {}},
    {"HeightMapIsADirectory",                 "basicstage", inOrder({terrainNamed("maps"), directory(QString(STAGE) + "maps")}), SCENARIO, 0, {"Error maps: is a directory, not a file"}, {}},
    {"HeightMapIsAFifo",                      "basicstage", inOrder({terrainNamed("map.dem"), fifo(QString(STAGE) + "map.dem")}), SCENARIO, 0, {"Error map.dem: is not a regular file"}, {}},
    {"HeightMapIsADevice",                    "basicstage", terrainNamed("/dev/zero"), SCENARIO, 0, {"Error /dev/zero: is not a regular file"}, {}},
    {"HeightMapVeryLongName",                 "basicstage", terrainNamed(QByteArray(5000, 'n')), SCENARIO, 0, {": File not found"}, {}},

    // --check: the height map is opened by the host alone, and only when it is a file.
    {"CheckHeightMapMissing",                 "basicstage", terrainNamed("missing.dem"), {"--check", "--scenario", "scenario.xml"}, 1, {"scenario.xml:1:104: terrain file ", "a/b/missing.dem: no such file"}, {"Error missing.dem"}},
    {"CheckHeightMapEmpty",                   "basicstage", heightMap(""), {"--check", "--scenario", "scenario.xml"}, 1, {"a/b/map.dem:0:0: file ends in its header (0 of 1024 bytes)"}, {}},
    {"CheckHeightMapIsAFifo",                 "basicstage", inOrder({terrainNamed("map.dem"), fifo(QString(STAGE) + "map.dem")}), {"--check", "--scenario", "scenario.xml"}, 1, {"a/b/map.dem: is not a regular file"}, {}},
    {"CheckHeightMapNegativeProfileCount",    "basicstage", heightMap(dem(2, 10, -1, "-5")), {"--check", "--scenario", "scenario.xml"}, 1, {"a/b/map.dem:1:859: profile count \"-5\" is not a positive number"}, {}},
    {"CheckHeightMapReadable",                "basicstage", heightMap(dem(3, 10)), {"--check", "--scenario", "scenario.xml"}, 0, {}, {"map.dem"}},

    // Globe tiles (the stage holds no definition: --keep-going): a missing tile or world map
    // is warned of with its absolute path; otherwise the globe draws what complete rows
    // there are.
    {"GlobeMissing",                          "earthstage", nullptr, KEEP_GOING, 0, {"stagehost: warning: ", "/data/globe/elevation_map/g10g:0:0: missing: earthstage draws without it", "/a/b/world_map_resized.png:0:0: missing"}, {"../../data"}},
    {"GlobeEmpty",                            "earthstage", globe(""), KEEP_GOING, 0, {}, {"g10g"}},
    {"GlobeTruncatedRowAndOddByte",           "earthstage", globe(QByteArray(10800 * 2 * 3 / 2 + 1, '\x01')), KEEP_GOING, 0, {}, {"g10g"}},
    {"GlobeBinary",                           "earthstage", globe(repeated(binary(), 4 * 10800 * 2 / 1032 + 1)), KEEP_GOING, 0, {}, {"g10g"}},
    {"GlobeIsADirectory",                     "earthstage", directory(GLOBE), KEEP_GOING, 0, {"stagehost: warning: ", "/data/globe/elevation_map/g10g:0:0: is a directory, not a file: earthstage draws without it"}, {}},
    {"GlobeIsAFifo",                          "earthstage", fifo(GLOBE), KEEP_GOING, 0, {"stagehost: warning: ", "/data/globe/elevation_map/g10g:0:0: is not a regular file: earthstage draws without it"}, {}},
    {"WorldMapIsAFifo",                       "earthstage", fifo(QString(STAGE) + "world_map_resized.png"), KEEP_GOING, 0, {"/a/b/world_map_resized.png:0:0: is not a regular file: earthstage draws without it"}, {}},

    // Command strings, from the command line and from scripts.
    {"CommandEmpty",                          "basicstage", withDefinition, {"--command", ""}, 0, {"command string has too few fields: \n"}, {}},
    {"CommandModeOnly",                       "basicstage", withDefinition, {"--command", "scene"}, 0, {"command string has too few fields: scene\n"}, {}},
    {"CommandObjectWithoutIdentifier",        "basicstage", withDefinition, {"--command", "scenario_object:forward"}, 0, {"command string has too few fields: scenario_object:forward\n"}, {}},
    {"CommandUnknownObject",                  "basicstage", withDefinition, {"--command", "scenario_object:forward:nobody:0"}, 0, {"unit cannot be found..."}, {}},
    {"CommandOfAMegabyte",                    "basicstage", script("command scenario_object:" + QByteArray(1 << 20, 'c') + ":nobody\nframe\n"), SCRIPT, 0, {"unit cannot be found..."}, {}},
    {"CommandOfAHundredThousandFields",       "basicstage", script("command scene:Start simulation" + QByteArray(100000, ':') + "\nframe\n"), SCRIPT, 0, {}, {"too few fields", "run.script:"}},
    {"CommandInLatin1",                       "basicstage", script("command scenario_object:forward:\xe9t\xe9\nframe\n"), SCRIPT, 0, {"unit cannot be found..."}, {}},

    // Scripts: a bad line stops the host before anything is loaded.
    {"ScriptMissing",                         "basicstage", withDefinition, SCRIPT, 1, {"stagehost: cannot open script"}, {}},
    {"ScriptIsAFifo",                         "basicstage", inOrder({withDefinition, fifo(QString(STAGE) + "run.script")}), SCRIPT, 1, {"stagehost: cannot open script ", "run.script: is not a regular file"}, {}},
    {"ScriptIsADevice",                       "basicstage", withDefinition, {"--script", "/dev/zero"}, 1, {"stagehost: cannot open script /dev/zero: is not a regular file"}, {}},
    {"ScriptEmpty",                           "basicstage", script(""), SCRIPT, 0, {}, {"run.script:"}},
    {"ScriptTruncatedLine",                   "basicstage", script("frame\nwand 1 2"), SCRIPT, 1, {"run.script:2: wand needs X Y Z in eye coordinates"}, {}},
    {"ScriptBinary",                          "basicstage", script(binary()), SCRIPT, 1, {"run.script:1: unknown instruction"}, {}},
    {"ScriptNulByte",                         "basicstage", script(QByteArray("frame\n\0frame\n", 13)), SCRIPT, 1, {"run.script:2: unknown instruction"}, {}},
    {"ScriptOversizedFrameCount",             "basicstage", script("frames 999999999\n"), SCRIPT, 1, {"run.script:1: frames needs a whole number of frames from 1 to 10000000"}, {}},
    {"ScriptOversizedWait",                   "basicstage", script("dt 0.01\nwait 1e300\n"), SCRIPT, 1, {"run.script:2: wait is longer than 10000000 frames"}, {}},
    {"ScriptVeryLongWord",                    "basicstage", script(QByteArray(1 << 20, 'x') + "\n"), SCRIPT, 1, {"run.script:1: unknown instruction \"xxxx"}, {}},
    {"ScriptInUtf16",                         "basicstage", script(QByteArray("\xff\xfe" "f\0r\0a\0m\0e\0\n\0", 14)), SCRIPT, 1, {"run.script:1: unknown instruction"}, {}},

    // Host options.
    {"StageDirectoryMissing",                 "basicstage", nullptr, {"--stage-dir", "/nonexistent/stage"}, 1, {"stagehost: cannot enter stage directory /nonexistent/stage"}, {}},

    // The host's environment.
    {"GlutWithoutDisplay",                    "basicstage", withDefinition, QT_ON_OWN_DISPLAY + QStringList{"--frames", "2"}, 0, {"WARNING: GLUT cannot use display \":9999\": the command menu is drawn without labels\n", "stagehost: 1 frame in"}, {}, NO_GLUT_DISPLAY},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, HostBadInput, ::testing::ValuesIn(cases), CaseName());

} // namespace
