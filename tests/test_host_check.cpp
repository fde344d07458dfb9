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

// Runs the host as a separate process and judges it by its exit status, its two output streams and
// the picture it leaves. With --check, faults go to standard output as path:line:column: message
// with status 1, and a run that finds nothing prints nothing and ends with 0. Ordinary runs report
// on standard error instead, where a broken definition is fatal unless --keep-going is given and
// an undeclared type is only a warning. Most tests first put a definition and a scenario into a
// HostStage, then pass its paths to runHost; the bundled examples are checked where they lie.
const QString examples = QStringLiteral(STAGEVIEW_SOURCE_DIR "/examples");

// The environment without an X display.
QProcessEnvironment withoutDisplay() {
    // This is a copy, so the test process keeps its own display for the later runs that draw.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    // With DISPLAY alone removed, Qt could still turn to a Wayland session on a desktop machine.
    environment.remove("WAYLAND_DISPLAY");
    return environment;
}

// Only ship is declared, so "shipp" and "boat" in the scenarios below are undeclared types.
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
    // The scenario path is expected as it was passed, but the terrain path with symbolic links
    // resolved, so the directory has to be made canonical first.
    const QString dir = QFileInfo(stage.path("")).canonicalFilePath();
    // The whole output is compared, so an extra, missing or reordered line fails the test.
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
    // Only the start is compared: the first line must name the planted fault, and whatever follows
    // it is left open.
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("%1:%2:%3: %4")
                                       .arg(scenario)
                                       .arg(hostile.line)
                                       .arg(hostile.column)
                                       .arg(hostile.reason)))
        << qPrintable(run.out.left(2000));

    // The same trick is turned into a definition by renaming "scenario" to "scene" wherever it
    // occurs. The replacement works on a copy, as the parameter is const and shared. The new word
    // is three letters shorter, so columns can shift while line numbers stay; the path and line
    // are therefore compared, but not the column.
    HostStage definition(QByteArray(hostile.document).replace("scenario", "scene"));
    const HostRun check =
        runHost({"--check", "--stage-dir", definition.path("")}, withoutDisplay());
    EXPECT_EQ(check.exitCode, 1) << qPrintable(check.err);
    const QString dir = QFileInfo(definition.path("")).canonicalFilePath();
    EXPECT_TRUE(check.out.startsWith(
        QStringLiteral("%1/scene/basicstage.scn:%2:").arg(dir).arg(hostile.line)))
        << qPrintable(check.out.left(2000));
    // The reason is looked for separately because the column that stands before it is not known
    // here.
    EXPECT_TRUE(check.out.contains(hostile.reason)) << qPrintable(check.out.left(2000));
}

// Joins the attribute variants and the entity expansion into one list, so that one test body
// covers both kinds.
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
    // A null QString compares equal to an empty one, so this asks for no output at all.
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

class BundledExampleCheck : public ::testing::TestWithParam<const char*> {};

// The stage directory and the scenario both come from the example's own folder, so a fault in
// either document fails the test for that stage.
TEST_P(BundledExampleCheck, FindsNothing) {
    const QString dir = examples + "/" + GetParam();
    const HostRun run = runHost(
        {"--check", "--stage", GetParam(), "--stage-dir", dir, "--scenario", dir + "/scenario.xml"},
        withoutDisplay());
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.out + run.err);
    EXPECT_TRUE(run.out.isEmpty()) << qPrintable(run.out);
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
    // Unlike the --check runs, this one keeps the caller's environment, since an ordinary run
    // needs a display.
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
    // A picture left behind would mean that drawing began in spite of the broken definition.
    EXPECT_FALSE(QFileInfo::exists(stage.path("f.png")));
}

// Both messages are expected: the host's own, with the place, and then the scene's, which shows
// that the scene went on to try the file itself.
TEST(HostDefinition, KeepGoingRunsOnAsTheSceneAllows) {
    HostStage stage(brokenDefinition);
    const HostRun run = runHost({"--keep-going", "--stage-dir", stage.path(""), "--size", "64x48",
                                 "--output", stage.path("f.png")});
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_TRUE(run.err.contains("/scene/basicstage.scn:3:20: Opening and ending tag mismatch."))
        << qPrintable(run.err);
    EXPECT_TRUE(run.err.contains("ERROR: cannot read scene definition file"))
        << qPrintable(run.err);
    // A missing or unreadable file loads as a null image of size 0x0, so the size also proves that
    // the picture was written.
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
    // An undeclared type is a warning in an ordinary run, whereas --check ends with status 1 for
    // the same kind of fault.
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_TRUE(run.err.contains("stagehost: warning: " + scenario +
                                 ":3:45: object \"b7\" is of type \"boat\", which the definition "
                                 "does not declare\n"))
        << qPrintable(run.err);
}

} // namespace
