// Tests of the host's own checks of the scene's files, in-process on small files.
#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "casename.h"
#include "demfixture.h"
#include "fixtures.h"
#include "config/filecheck.h"
#include "config/options.h"

namespace {

// Runs the host's file checks in-process on small files put into a stage directory and compares
// the problems' full texts, places included. The results form a chain: checkDefinition gives the
// declared types, checkScenario compares object types with them and finds the terrain entry, and
// checkTerrain opens the file that entry names. Three tables drive the parameterised tests, one
// row to a test. Paths such as this one are relative, so a StageDir has to be alive before a check
// runs.
const char* const DEFINITION = "scene/basicstage.scn";

// How a file is put in place: written, left out, or something other than a file.
enum class Put { File, Nothing, Directory, Fifo };

// Only Put::File uses content. The function returns void because ASSERT_EQ needs that, and a
// failure there ends put but not the test that called it.
void put(StageDir& stage, const QString& name, Put how, const QByteArray& content) {
    switch (how) {
    case Put::File:
        stage.write(name, content);
        break;
    case Put::Nothing:
        break;
    case Put::Directory:
        QDir(stage.path()).mkpath(name);
        break;
    case Put::Fifo:
        // mkfifo makes no parent folders, so the one that will hold the pipe comes first; for
        // scene/basicstage.scn that is scene.
        QDir(stage.path()).mkpath(QFileInfo(name).path());
        // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so
        // a check that opened it before looking at its kind would hang the test.
        ASSERT_EQ(mkfifo(QFile::encodeName(QDir(stage.path()).filePath(name)).constData(), 0600),
                  0);
        break;
    }
}

// A definition declaring ship and boat.
// Attributes a0='v' a1='v' ..., each after a blank.
QByteArray attributes(int count) {
    QByteArray text;
    // The number keeps the names apart, since XML allows no attribute twice in one element. A
    // count of 1001 is one more than the limit in the TooManyAttributes row.
    for (int k = 0; k < count; ++k)
        text += " a" + QByteArray::number(k) + "='v'";
    return text;
}

const QByteArray shipAndBoat = "<scene>\n"
                               "  <scenario_object_type><name>ship</name></scenario_object_type>\n"
                               "  <scenario_object_type><name>boat</name></scenario_object_type>\n"
                               "</scene>\n";

// One definition file and what checkDefinition must say of it. failed and typesKnown are
// independent: a definition without types gives a problem yet does not fail, and its empty set
// counts as known, while a scenario root gives no problem but leaves the types unknown.
struct DefinitionCase {
    const char* name;
    Put how;
    QByteArray content;
    bool failed;         // a problem that stops the run
    qint64 line, column; // of the first problem (0, 0: the whole file)
    const char* message; // in the first problem; null: no problem at all
    // Names as the check keeps them: 40 letters are cut to 31, and a type without a name becomes
    // "unnamed".
    QStringList types;   // the declared types, when known
    bool typesKnown;
};

// clang-format off
const DefinitionCase definitionCases[] = {
    {"Declared",         Put::File, shipAndBoat, false, 0, 0, nullptr, {"ship", "boat"}, true},
    {"Missing",          Put::Nothing, {}, true, 0, 0, "no such file", {}, false},
    {"Directory",        Put::Directory, {}, true, 0, 0, "is a directory, not a file", {}, false},
    {"Fifo",             Put::Fifo, {}, true, 0, 0, "is not a regular file", {}, false},
    {"Empty",            Put::File, "", true, 1, 0, "Premature end of document.", {}, false},
    {"TagMismatch",      Put::File, "<scene>\n  <scenario_object_type><name>ship</name></scenario_object_type>\n  <oops>\n</scene>\n", true, 4, 8, "Opening and ending tag mismatch.", {}, false},
    {"CutShort",         Put::File, "<scene>\n  <scenario_object_type><name>sh", true, 2, 32, "Premature end of document.", {}, false},
    {"Latin1InUtf8",     Put::File, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<scene><scenario_object_type><name>b\xe2t</name>", true, 1, 38, "Encountered incorrectly encoded content.", {}, false},
    {"WrongRoot",        Put::File, "<?xml version=\"1.0\"?>\n<scenes/>", true, 2, 9, "the root element is \"scenes\", not \"scene\"", {}, false},
    {"NoTypes",          Put::File, "<scene>\n  <command><name>Start simulation</name></command>\n</scene>\n", false, 3, 8, "declares no scenario_object_type", {}, true},
    {"UnnamedAndLongNames", Put::File, "<scene><scenario_object_type/><scenario_object_type><name>" + QByteArray(40, 'x') + "</name></scenario_object_type></scene>", false, 0, 0, nullptr, {"unnamed", QString(31, 'x')}, true},
    {"PropertyDirectlyUnderScene", Put::File, "<scene>\n  <property><name>speed</name></property>\n</scene>", true, 2, 18, "Expected character data.", {}, false},
    {"ElementInATypesName", Put::File, "<scene><scenario_object_type><name><b>ship</b></name></scenario_object_type></scene>", true, 1, 38, "Expected character data.", {}, false},
    {"ElementInAPropertyValue", Put::File, "<scene><scenario_object_type><property><max><n/></max></property></scenario_object_type></scene>", true, 1, 48, "Expected character data.", {}, false},
    {"UnknownElementsInATypePassedOver", Put::File, "<scene><scenario_object_type><name>ship</name><extra><a><b/></a></extra></scenario_object_type></scene>", false, 0, 0, nullptr, {"ship"}, true},
    {"ScenarioRootNamesOthers", Put::File, "<scenario><scene>scene/other.scn</scene></scenario>", false, 0, 0, nullptr, {}, false},
    {"CutShortAfterTheRoot", Put::File, shipAndBoat + "<more", true, 5, 5, "Premature end of document.", {}, false},
    {"SecondRootElement", Put::File, shipAndBoat + "<scene/>", true, 5, 8, "Extra content at end of document.", {}, false},
    {"TextAfterTheRoot",  Put::File, shipAndBoat + "\n  junk", true, 6, 3, "Extra content at end of document.", {}, false},
    {"CommentsAfterTheRoot", Put::File, shipAndBoat + "<!-- a comment -->\n<?pi x?>\n", false, 0, 0, nullptr, {"ship", "boat"}, true},
    {"TooManyAttributes", Put::File, "<scene>\n  <scenario_object_type" + attributes(1001) + "/></scene>", true, 2, 3, "an element with more than 1000 attributes (--max-attributes)", {}, false},
};
// clang-format on

class DefinitionFile : public ::testing::TestWithParam<DefinitionCase> {};

TEST_P(DefinitionFile, GivesItsProblemWithItsPlace) {
    const DefinitionCase& c = GetParam();
    StageDir stage;
    put(stage, DEFINITION, c.how, c.content);

    // The shown name differs from the path, so the texts compared below prove that problems carry
    // the shown one.
    const DefinitionCheck check = checkDefinition(DEFINITION, "shown.scn");
    EXPECT_EQ(check.failed(), c.failed);
    EXPECT_EQ(check.typesKnown, c.typesKnown);
    if (c.typesKnown) {
        EXPECT_EQ(check.typeNames, QSet<QString>(c.types.begin(), c.types.end()));
    }
    if (!c.message) {
        // The streamed message is evaluated only when the expectation fails, so first() is not
        // called on an empty list.
        EXPECT_TRUE(check.problems.isEmpty()) << qPrintable(check.problems.first().text());
        return;
    }
    ASSERT_EQ(check.problems.size(), 1);
    const FileProblem& problem = check.problems.first();
    // WrongRoot, for example, must begin with shown.scn:2:9. The message is filled in last,
    // because a later arg would also replace a marker such as %1 inside text already inserted.
    EXPECT_EQ(problem.text().toStdString(), QStringLiteral("shown.scn:%1:%2: %3")
                                                .arg(c.line)
                                                .arg(c.column)
                                                .arg(QString::fromUtf8(c.message))
                                                .toStdString());
}

INSTANTIATE_TEST_SUITE_P(FileCheck, DefinitionFile, ::testing::ValuesIn(definitionCases),
                         CaseName());

// A refusal returns false, describes itself in problem and leaves the QFile closed, so nothing can
// be read through it.
TEST(FileCheck, OpensOnlyRegularFilesOfBoundedSize) {
    StageDir stage;
    stage.write("plain", "text");
    QFile file;
    FileProblem problem;
    EXPECT_TRUE(openRegularFile(&file, "plain", "plain", QIODevice::Text, &problem));
    EXPECT_EQ(file.readAll(), "text");
    // /dev/zero would be read without end.
    QFile device;
    EXPECT_FALSE(openRegularFile(&device, "/dev/zero", "/dev/zero", {}, &problem));
    EXPECT_EQ(problem.text(), "/dev/zero:0:0: is not a regular file");
    EXPECT_FALSE(device.isOpen());
}

TEST(FileCheck, DefinitionPathFollowsTheScenesName) {
    EXPECT_EQ(definitionPath("earthstage"), "scene/earthstage.scn");
}

struct ScenarioCase {
    const char* name;
    QByteArray definition; // of basicstage
    QByteArray scenario;
    // Whether XML errors are reported. Two rows leave an object element unclosed: with true the
    // tag mismatch follows the objects' problems, with false only the object's own problem is
    // listed.
    bool wellFormedness;
    QStringList problems; // every problem's text, in order, the file shown as s.xml
    // Empty when none was found. The last entry wins. Text before a child element still counts, as
    // a.dem does, but an entry closed by the wrong tag gives nothing.
    const char* terrain;  // the terrain entry found
};

// clang-format off
const ScenarioCase scenarioCases[] = {
    {"AllDeclared", shipAndBoat, "<scenario>\n<object object_id=\"a\" object_type=\"ship\"/>\n<terrain>map.dem</terrain>\n</scenario>", true, {}, "map.dem"},
    {"UndeclaredTypeWithItsLine", shipAndBoat, "<scenario>\n<object object_id=\"a\" object_type=\"ship\"/>\n\n<object object_id=\"b\" object_type=\"shp\"><translation>1:2:3</translation></object>\n</scenario>", false, {"s.xml:4:40: object \"b\" is of type \"shp\", which the definition does not declare"}, ""},
    {"NoObjectType", shipAndBoat, "<scenario>\n  <object object_id=\"c\"/>\n</scenario>", false, {"s.xml:2:25: object \"c\" has no object_type"}, ""},
    {"TypeNamesCompareExactly", shipAndBoat, "<scenario><object object_id=\"d\" object_type=\"Ship\"/></scenario>", false, {"s.xml:1:52: object \"d\" is of type \"Ship\", which the definition does not declare"}, ""},
    {"LongTypeCutAsTheSceneCutsIt", "<scene><scenario_object_type><name>" + QByteArray(40, 'x') + "</name></scenario_object_type></scene>", "<scenario>\n<object object_id=\"e\" object_type=\"" + QByteArray(31, 'x') + "\"/>\n<object object_id=\"f\" object_type=\"" + QByteArray(40, 'x') + "\"/>\n</scenario>", false, {"s.xml:3:78: object \"f\" is of type \"" + QString(40, 'x') + "\", which the definition does not declare"}, ""},
    {"TypesUnknownBehindAScenarioDefinition", "<scenario><scene>scene/other.scn</scene></scenario>", "<scenario><object object_id=\"g\" object_type=\"anything\"/></scenario>", true, {}, ""},
    {"TypesUnknownBehindABrokenDefinition", "<scene><scenario_object_type><name>ship</name>", "<scenario><object object_id=\"h\" object_type=\"boat\"/></scenario>", true, {}, ""},
    {"ObjectsInsideOtherElementsAreNoObjects", shipAndBoat, "<scenario><group><object object_id=\"i\" object_type=\"x\"/></group></scenario>", true, {"s.xml:1:56: Expected character data."}, ""},
    {"NotWellFormedAfterAnObject", shipAndBoat, "<scenario>\n<object object_id=\"j\" object_type=\"tug\"/>\n<object>\n</scenario>", true, {"s.xml:2:41: object \"j\" is of type \"tug\", which the definition does not declare", "s.xml:3:8: object \"\" has no object_type", "s.xml:4:11: Opening and ending tag mismatch."}, ""},
    {"NotWellFormedLeftToTheScene", shipAndBoat, "<scenario>\n<object>\n</scenario>", false, {"s.xml:2:8: object \"\" has no object_type"}, ""},
    {"ElementInAField", shipAndBoat, "<scenario><object object_id=\"k\" object_type=\"ship\"><colour><red/></colour></object></scenario>", true, {"s.xml:1:65: Expected character data."}, ""},
    {"WrongRoot", shipAndBoat, "<scene/>", true, {"s.xml:1:8: the root element is \"scene\", not \"scenario\""}, ""},
    {"LaterTerrainWins", shipAndBoat, "<scenario>\n<terrain>a.dem</terrain>\n<terrain>b.dem</terrain>\n</scenario>", true, {}, "b.dem"},
    {"TerrainCutByAChildElement", shipAndBoat, "<scenario><terrain>a.dem<b/></terrain></scenario>", true, {"s.xml:1:28: Expected character data."}, "a.dem"},
    {"TerrainCutByAMismatchedTag", shipAndBoat, "<scenario><terrain>a.dem</t></scenario>", true, {"s.xml:1:28: Opening and ending tag mismatch."}, ""},
};
// clang-format on

class ScenarioFile : public ::testing::TestWithParam<ScenarioCase> {};

TEST_P(ScenarioFile, WarnsOfUndeclaredTypesWithTheirLines) {
    const ScenarioCase& c = GetParam();
    StageDir stage;
    stage.write(DEFINITION, c.definition);
    stage.write("s.xml", c.scenario);

    // The real result is passed on, cut names included: a declared name of 40 letters is kept as
    // 31, so an object type of 31 letters matches and one of 40 is reported, since the scenario's
    // types are not cut. Where the types are unknown, no object is reported as undeclared.
    const DefinitionCheck definition = checkDefinition(DEFINITION, DEFINITION);
    const ScenarioCheck check = checkScenario("s.xml", "s.xml", definition, c.wellFormedness);
    QStringList texts;
    for (const FileProblem& problem : check.problems)
        texts << problem.text();
    EXPECT_EQ(texts.join('\n').toStdString(), c.problems.join('\n').toStdString());
    EXPECT_EQ(check.terrain, c.terrain);
}

INSTANTIATE_TEST_SUITE_P(FileCheck, ScenarioFile, ::testing::ValuesIn(scenarioCases), CaseName());

// The host's catalog and the scene read the bytes that the checks read, not the files again.
TEST(FileCheck, KeepsTheBytesItCheckedForTheOtherReadings) {
    StageDir stage;
    // Carriage returns stand at the line ends and inside the name, so keeping the bytes and
    // reading them as text give different results.
    const QByteArray definitionBytes = "<scene>\r\n  <scenario_object_type><name>ship\r</name>"
                                       "</scenario_object_type>\r\n</scene>\r\n";
    stage.write(DEFINITION, definitionBytes);
    const DefinitionCheck definition = checkDefinition(DEFINITION, DEFINITION);
    EXPECT_EQ(definition.document, definitionBytes);
    // The check reads the definition as text: a carriage return is no part of a name.
    EXPECT_EQ(definition.typeNames, QSet<QString>{"ship"});

    const QByteArray scenarioBytes =
        "<scenario>\r\n  <object object_id=\"a\" object_type=\"ship\"/>\r\n</scenario>\r\n";
    stage.write("s.xml", scenarioBytes);
    const ScenarioCheck scenario = checkScenario("s.xml", "s.xml", definition, true);
    EXPECT_TRUE(scenario.problems.isEmpty()) << qPrintable(scenario.problems.first().text());
    EXPECT_TRUE(scenario.read);
    EXPECT_EQ(scenario.document, scenarioBytes);

    // With the last argument false a missing file adds no problem, so read is what tells the
    // caller that document holds nothing from the file.
    const ScenarioCheck missing = checkScenario("none.xml", "none.xml", definition, false);
    EXPECT_FALSE(missing.read);
    EXPECT_TRUE(missing.document.isEmpty());
}

// The last argument decides who speaks of a missing file: false leaves it to the scene, true makes
// the check report it for the file as a whole.
TEST(FileCheck, AMissingScenarioIsAProblemOnlyWhenTheSceneDoesNotReportIt) {
    StageDir stage;
    const DefinitionCheck definition;
    EXPECT_TRUE(checkScenario("none.xml", "none.xml", definition, false).problems.isEmpty());
    const ScenarioCheck check = checkScenario("none.xml", "none.xml", definition, true);
    ASSERT_EQ(check.problems.size(), 1);
    EXPECT_EQ(check.problems.first().text(), "none.xml:0:0: no such file");
}

// Bytes of a terrain file with the given number of profiles. count replaces the header's profile
// count and may contradict the profiles: with " " or "-5" the file still has three profiles, but
// its header is refused. Left out, the header passes, as the Readable row shows.
QByteArray demOf(int profiles, const QByteArray& count = {}) {
    DemFixture fixture = DemFixture::flat(profiles, 4, 5);
    fixture.profileCount = count;
    return fixture.bytes();
}

// The place depends on what went wrong. A file that cannot be opened is reported at the scenario's
// entry, 2:9, where the nine-character terrain tag ends. One that opens with a bad header is
// reported under its own path: at 0:0 when it is too short, 700 of 1024 bytes, and at 1:859 for
// the profile count.
struct TerrainCase {
    const char* name;
    Put how;
    QByteArray content;
    const char* problem; // the problem's text, with %1 for the stage directory; null: none
};

// clang-format off
const TerrainCase terrainCases[] = {
    {"Readable",            Put::File, demOf(3), nullptr},
    {"Missing",             Put::Nothing, {}, "s.xml:2:9: terrain file %1/maps/t.dem: no such file"},
    {"Directory",           Put::Directory, {}, "s.xml:2:9: terrain file %1/maps/t.dem: is a directory, not a file"},
    {"Fifo",                Put::Fifo, {}, "s.xml:2:9: terrain file %1/maps/t.dem: is not a regular file"},
    {"EndsInItsHeader",     Put::File, demOf(3).left(700), "%1/maps/t.dem:0:0: file ends in its header (700 of 1024 bytes)"},
    {"NoProfileCount",      Put::File, demOf(3, " "), "%1/maps/t.dem:1:859: profile count \"\" is not a positive number"},
    {"NegativeProfileCount", Put::File, demOf(3, "-5"), "%1/maps/t.dem:1:859: profile count \"-5\" is not a positive number"},
};
// clang-format on

class TerrainFile : public ::testing::TestWithParam<TerrainCase> {};

TEST_P(TerrainFile, OpensAndHasAHeader) {
    const TerrainCase& c = GetParam();
    StageDir stage;
    stage.write("s.xml", "<scenario>\n<terrain>maps/t.dem</terrain>\n</scenario>");
    put(stage, "maps/t.dem", c.how, c.content);

    // The scenario has no objects, so there is no type to compare and a default definition check
    // will do.
    const ScenarioCheck scenario = checkScenario("s.xml", "s.xml", DefinitionCheck(), true);
    ASSERT_EQ(scenario.terrain, "maps/t.dem");
    const FileProblems problems = checkTerrain(scenario, "s.xml");
    if (!c.problem) {
        EXPECT_TRUE(problems.isEmpty()) << qPrintable(problems.first().text());
        return;
    }
    ASSERT_EQ(problems.size(), 1);
    // The entry is relative but problems name the file by its absolute path, so %1 becomes the
    // current directory, which is the stage directory here.
    EXPECT_EQ(problems.first().text().toStdString(),
              QString(c.problem).arg(QDir::currentPath()).toStdString());
}

INSTANTIATE_TEST_SUITE_P(FileCheck, TerrainFile, ::testing::ValuesIn(terrainCases), CaseName());

// No entry must give no problem, rather than a missing file with an empty name.
TEST(FileCheck, NoTerrainEntryNoTerrainCheck) {
    StageDir stage;
    stage.write("s.xml", "<scenario/>");
    EXPECT_TRUE(
        checkTerrain(checkScenario("s.xml", "s.xml", DefinitionCheck(), true), "s.xml").isEmpty());
}

// checkGlobeFiles looks for the elevation tile under data/globe two folders above the current one,
// and for the world map in the current folder. Either may be missing without stopping a run, so
// both are warnings.
TEST(FileCheck, MissingGlobeFilesAreNamedByTheirAbsolutePaths) {
    StageDir stage;
    // Two levels deep, so that two folders up is still inside the stage directory and files
    // outside it cannot affect the result.
    QDir(stage.path()).mkpath("a/b");
    ASSERT_TRUE(QDir::setCurrent(stage.path() + "/a/b"));
    // Symbolic links are resolved here because the system gives the current directory with its
    // links resolved; otherwise the expected paths could differ from the reported ones.
    const QString root = QFileInfo(stage.path()).canonicalFilePath();
    QStringList texts;
    for (const FileProblem& problem : checkGlobeFiles()) {
        EXPECT_EQ(problem.severity, FileProblem::Warning);
        texts << problem.text();
    }
    EXPECT_EQ(texts, (QStringList{root + "/data/globe/elevation_map/g10g:0:0: missing: earthstage "
                                         "draws without it",
                                  root + "/a/b/world_map_resized.png:0:0: missing: earthstage "
                                         "draws without it"}));

    // Neither content is a real tile or picture: being present is enough to end the warnings.
    stage.write("data/globe/elevation_map/g10g", "tile");
    stage.write("a/b/world_map_resized.png", "map");
    EXPECT_TRUE(checkGlobeFiles().isEmpty());
}

// One options object goes through both parses, so the change from false to true comes from the two
// flags alone.
TEST(HostOptions, CheckAndKeepGoingAreOffUntilGiven) {
    HostOptions options;
    QString error;
    ASSERT_EQ(parseHostOptions({"stagehost"}, &options, &error), ParseResult::Run);
    EXPECT_FALSE(options.check);
    EXPECT_FALSE(options.keepGoing);
    ASSERT_EQ(parseHostOptions({"stagehost", "--check", "--keep-going"}, &options, &error),
              ParseResult::Run);
    EXPECT_TRUE(options.check);
    EXPECT_TRUE(options.keepGoing);
}

} // namespace
