// Tests of the host program's own file checks: --check on planted faults, and a broken
// scene definition ending the run unless --keep-going.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include "casename.h"
#include "hostiledocuments.h"
#include "hostrun.h"

namespace {

const QString examples = QStringLiteral(STAGEVIEW_SOURCE_DIR "/examples");

// The environment without an X display.
QProcessEnvironment withoutDisplay() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    return environment;
}

const QByteArray shipDefinition =
    "<scene>\n"
    "  <scenario_object_type><name>ship</name></scenario_object_type>\n"
    "</scene>\n";

TEST(HostCheck, FindsPlantedFaultsWithTheirLinesWithoutADisplay) {
    HostStage stage(shipDefinition);
    const QString scenario =
        stage.write("scenario.xml", "<scenario>\n"
                                    "  <object object_id=\"s1\" object_type=\"ship\"/>\n"
                                    "  <object object_id=\"s2\" object_type=\"shipp\"/>\n"
                                    "  <terrain>maps/harbour.dem</terrain>\n"
                                    "</scenario>\n");
    const HostRun run = runHost({"--check", "--stage-dir", stage.path(""), "--scenario", scenario},
                                withoutDisplay());
    EXPECT_EQ(run.exitCode, 1) << qPrintable(run.err);
    const QString dir = QFileInfo(stage.path("")).canonicalFilePath();
    EXPECT_EQ(run.out.toStdString(),
              (scenario +
               ":3:46: object \"s2\" is of type \"shipp\", which the definition does "
               "not declare\n" +
               scenario + ":4:11: terrain file " + dir + "/maps/harbour.dem: no such file\n")
                  .toStdString());
}

class HostCheckHostile : public ::testing::TestWithParam<HostileDocument> {};

// Each way round the attribute count, and the entity that expands a thousandfold, is refused
// by the pre-check with its place, as a scenario and as a definition; the reader never gets
// to spend its quadratic time on them.
TEST_P(HostCheckHostile, IsRefusedWithItsPlace) {
    const HostileDocument& hostile = GetParam();
    HostStage stage(shipDefinition);
    const QString scenario = stage.write("scenario.xml", hostile.document);
    const HostRun run = runHost({"--check", "--stage-dir", stage.path(""), "--scenario", scenario},
                                withoutDisplay());
    EXPECT_EQ(run.exitCode, 1) << qPrintable(run.err);
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("%1:%2:%3: %4")
                                       .arg(scenario)
                                       .arg(hostile.line)
                                       .arg(hostile.column)
                                       .arg(hostile.reason)))
        << qPrintable(run.out.left(2000));

    HostStage definition(QByteArray(hostile.document).replace("scenario", "scene"));
    const HostRun check =
        runHost({"--check", "--stage-dir", definition.path("")}, withoutDisplay());
    EXPECT_EQ(check.exitCode, 1) << qPrintable(check.err);
    const QString dir = QFileInfo(definition.path("")).canonicalFilePath();
    EXPECT_TRUE(check.out.startsWith(
        QStringLiteral("%1/scene/basicstage.scn:%2:").arg(dir).arg(hostile.line)))
        << qPrintable(check.out.left(2000));
    EXPECT_TRUE(check.out.contains(hostile.reason)) << qPrintable(check.out.left(2000));
}

std::vector<HostileDocument> hostileDocuments() {
    std::vector<HostileDocument> documents = attributeTricks();
    documents.push_back(entityExpansion());
    return documents;
}

INSTANTIATE_TEST_SUITE_P(Table, HostCheckHostile, ::testing::ValuesIn(hostileDocuments()),
                         CaseName());

// A valid UTF-16 scenario whose CJK text holds the bytes of "<", "=" and '"' passes.
TEST(HostCheck, PassesAUtf16ScenarioWithCjkText) {
    HostStage stage(shipDefinition);
    const QString scenario = stage.write("scenario.xml", utf16CjkScenario());
    const HostRun run = runHost({"--check", "--stage-dir", stage.path(""), "--scenario", scenario},
                                withoutDisplay());
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.out + run.err);
    EXPECT_EQ(run.out, QString());
}

TEST(HostCheck, GivesTheDefinitionsPathLineAndColumn) {
    HostStage stage("<scene>\n"
                    "  <scenario_object_type><name>ship</name></scenario_object_type>\n"
                    "  <command><name>Start simulation</name></comand>\n"
                    "</scene>\n");
    const HostRun run = runHost({"--check", "--stage-dir", stage.path("")}, withoutDisplay());
    EXPECT_EQ(run.exitCode, 1) << qPrintable(run.err);
    const QString dir = QFileInfo(stage.path("")).canonicalFilePath();
    EXPECT_EQ(
        run.out.toStdString(),
        (dir + "/scene/basicstage.scn:3:49: Opening and ending tag mismatch.\n").toStdString());
}

const QByteArray rangedDefinition =
    "<scene>\n"
    "  <scenario_object_type><name>ship</name>\n"
    "    <property><name>speed</name><initial>0</initial><max>30</max><min>0</min></property>\n"
    "  </scenario_object_type>\n"
    "</scene>\n";

struct StrictCase {
    const char* name;
    QByteArray definition;
    QByteArray scenario;
    // What --strict adds to the default check's lines, in order: "D" lines are of the
    // definition, "S" lines of the scenario, each "<line>:<column>: <message>", the column
    // the end of the element's start tag, as every line of the check gives it.
    QStringList added;
};

// clang-format off
const StrictCase strictCases[] = {
    {"NothingToSay", rangedDefinition,
     "<scenario>\n  <object object_id=\"s1\" object_type=\"ship\"><translation>1:2:3</translation><speed>12</speed></object>\n</scenario>\n", {}},
    {"UnknownElementInAType",
     "<scene>\n  <scenario_object_type><name>ship</name>\n    <colour>grey</colour>\n  </scenario_object_type>\n</scene>\n",
     "<scenario/>\n", {"D3:12: warning: unknown element \"colour\" in scenario_object_type: the scene skips it"}},
    {"UnknownElementInAProperty",
     "<scene>\n  <scenario_object_type><name>ship</name>\n    <property><name>speed</name><unit>kn</unit></property>\n  </scenario_object_type>\n</scene>\n",
     "<scenario/>\n", {"D3:38: warning: unknown element \"unit\" in property: the scene skips it"}},
    {"UnknownElementInACommand",
     "<scene>\n  <scenario_object_type><name>ship</name></scenario_object_type>\n  <command><name>Go</name><typ>0</typ></command>\n</scene>\n",
     "<scenario/>\n", {"D3:31: warning: unknown element \"typ\" in command: the scene skips it"}},
    {"InitialOutsideItsRange",
     "<scene>\n  <scenario_object_type><name>ship</name>\n    <property><name>fuel</name><initial>120</initial><max>100</max></property>\n  </scenario_object_type>\n</scene>\n",
     "<scenario/>\n", {"D3:14: warning: property \"fuel\" has the initial value 120, outside its range from 0 to 100"}},
    {"FactorWithMinAboveMax",
     "<scene>\n  <scenario_object_type><name>ship</name></scenario_object_type>\n  <env_factor><name>wind</name><min>5</min><max>1</max></env_factor>\n</scene>\n",
     "<scenario/>\n", {"D3:14: warning: env_factor \"wind\" has min 5 above its max 1"}},
    {"VectorOfTwoParts", rangedDefinition,
     "<scenario>\n  <object object_id=\"s1\" object_type=\"ship\">\n    <translation>1:2</translation>\n  </object>\n</scenario>\n",
     {"S3:17: warning: translation \"1:2\" of object \"s1\" is not three numbers x:y:z: the scene leaves it unchanged"}},
    {"VectorWithAWord", rangedDefinition,
     "<scenario>\n  <object object_id=\"s1\" object_type=\"ship\">\n    <scale>2,5:1:1</scale>\n  </object>\n</scenario>\n",
     {"S3:11: warning: scale \"2,5:1:1\" of object \"s1\" is not three numbers x:y:z: a part that is not a number counts as 0"}},
    {"VectorsOfNumbersAsTheSceneReadsThem", rangedDefinition,
     "<scenario>\n  <object object_id=\"s1\" object_type=\"ship\">\n    <velocity> -1.5 : .5e1 : inf </velocity><scale>5.:nan:+2</scale>\n  </object>\n</scenario>\n", {}},
    {"FieldOutsideItsPropertysRange", rangedDefinition,
     "<scenario>\n  <object object_id=\"s1\" object_type=\"ship\">\n    <speed>45</speed>\n  </object>\n</scenario>\n",
     {"S3:11: warning: speed 45 of object \"s1\" is outside the range of its type's property, from 0 to 30"}},
    {"FieldOfAPropertyItsTypeLacks", rangedDefinition,
     "<scenario>\n  <object object_id=\"b1\" object_type=\"buoy\"><speed>45</speed></object>\n  <object object_id=\"s1\"><speed>45</speed></object>\n</scenario>\n", {}},
};
// clang-format on

class StrictCheck : public ::testing::TestWithParam<StrictCase> {};

// --strict adds its warnings, each with file:line:column; the default check says only what
// it said before.
TEST_P(StrictCheck, AddsTheScenesSilentPassesAsWarnings) {
    const StrictCase& c = GetParam();
    HostStage stage(c.definition);
    const QString scenario = stage.write("scenario.xml", c.scenario);
    const QStringList check = {"--check", "--stage-dir", stage.path(""), "--scenario", scenario};
    const HostRun plain = runHost(check, withoutDisplay());
    const HostRun strict = runHost(check + QStringList{"--strict"}, withoutDisplay());
    const QString definition =
        QFileInfo(stage.path("")).canonicalFilePath() + "/scene/basicstage.scn";
    QStringList added;
    for (const QString& line : c.added)
        added << (line.startsWith('D') ? definition : scenario) + ":" + line.mid(1);
    QStringList strictLines = strict.out.split('\n', Qt::SkipEmptyParts);
    for (const QString& line : plain.out.split('\n', Qt::SkipEmptyParts)) {
        EXPECT_FALSE(line.contains("warning: ")) << qPrintable(line);
        EXPECT_TRUE(strictLines.removeOne(line)) << qPrintable(line);
    }
    EXPECT_EQ(strictLines.join('\n').toStdString(), added.join('\n').toStdString())
        << qPrintable(strict.err);
    EXPECT_EQ(strict.exitCode, plain.out.isEmpty() && added.isEmpty() ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Table, StrictCheck, ::testing::ValuesIn(strictCases), CaseName());

class BundledExampleCheck : public ::testing::TestWithParam<const char*> {};

TEST_P(BundledExampleCheck, FindsNothing) {
    const QString dir = examples + "/" + GetParam();
    for (const QStringList& strict : {QStringList(), QStringList{"--strict"}}) {
        const HostRun run = runHost(QStringList{"--check", "--stage", GetParam(), "--stage-dir",
                                                dir, "--scenario", dir + "/scenario.xml"} +
                                        strict,
                                    withoutDisplay());
        EXPECT_EQ(run.exitCode, 0) << qPrintable(run.out + run.err);
        EXPECT_TRUE(run.out.isEmpty()) << qPrintable(run.out);
    }
}

INSTANTIATE_TEST_SUITE_P(AllStages, BundledExampleCheck,
                         ::testing::Values("basicstage", "motionstage", "earthstage"),
                         [](const auto& info) { return std::string(info.param); });

const QByteArray brokenDefinition = "<scene>\n"
                                    "  <scenario_object_type><name>ship</name>\n"
                                    "  </scenario_object>\n"
                                    "</scene>\n";

TEST(HostDefinition, NotWellFormedEndsTheRunWithStatusOne) {
    HostStage stage(brokenDefinition);
    const HostRun run = runHost(
        {"--stage-dir", stage.path(""), "--size", "64x48", "--output", stage.path("f.png")});
    EXPECT_EQ(run.exitCode, 1) << qPrintable(run.err);
    const QString dir = QFileInfo(stage.path("")).canonicalFilePath();
    EXPECT_TRUE(run.err.contains("stagehost: " + dir +
                                 "/scene/basicstage.scn:3:20: Opening and ending tag mismatch.\n"))
        << qPrintable(run.err);
    EXPECT_TRUE(run.err.contains("scene/basicstage.scn in the stage directory"))
        << qPrintable(run.err);
    // Stopped before the scene read the file or anything was drawn.
    EXPECT_FALSE(run.err.contains("ERROR: cannot read scene definition file"))
        << qPrintable(run.err);
    EXPECT_FALSE(QFileInfo::exists(stage.path("f.png")));
}

TEST(HostDefinition, KeepGoingRunsOnAsTheSceneAllows) {
    HostStage stage(brokenDefinition);
    const HostRun run = runHost({"--keep-going", "--stage-dir", stage.path(""), "--size", "64x48",
                                 "--output", stage.path("f.png")});
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_TRUE(run.err.contains("/scene/basicstage.scn:3:20: Opening and ending tag mismatch."))
        << qPrintable(run.err);
    EXPECT_TRUE(run.err.contains("ERROR: cannot read scene definition file"))
        << qPrintable(run.err);
    EXPECT_EQ(QImage(stage.path("f.png")).size(), QSize(64, 48));
}

TEST(HostDefinition, ObjectsOfUndeclaredTypesAreWarnedOfWithTheirLines) {
    HostStage stage(shipDefinition);
    const QString scenario =
        stage.write("scenario.xml", "<scenario>\n"
                                    "\n"
                                    "  <object object_id=\"b7\" object_type=\"boat\"/>\n"
                                    "</scenario>\n");
    const HostRun run = runHost(stage.arguments(scenario, {"--output", stage.path("f.png")}));
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_TRUE(run.err.contains("stagehost: warning: " + scenario +
                                 ":3:45: object \"b7\" is of type \"boat\", which the definition "
                                 "does not declare\n"))
        << qPrintable(run.err);
}

} // namespace
