// The scene's debug lines under Qt's default message handler: the exact bytes on standard
// error of a program that installs no handler, with the debug output on and switched off.
#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <gtest/gtest.h>

#include "fixtures.h"

namespace {

struct ProgramRun {
    bool finished;
    int exitCode;
    QByteArray out;
    QByteArray err;
};

// Runs the program on a stage with a definition of one type and one scene command, and a
// scenario of two objects. The environment holds no logging settings of its own, and no
// configuration file of the user's can add rules.
ProgramRun runDebugLines(const QStringList& more, const QString& rules = QString()) {
    StageDir stage;
    stage.write("scene/basicstage.scn",
                "<scene><author>dock</author><scenario_object_type><name>boat</name><command>"
                "<name>forward</name><type>0</type></command></scenario_object_type><command>"
                "<name>Start simulation</name><type>0</type></command></scene>");
    stage.write("scenario.xml", "<scenario><object object_id=\"b\" object_type=\"boat\">"
                                "<translation>1:2:3</translation></object>"
                                "<object object_id=\"a\" object_type=\"boat\"/></scenario>");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_LOGGING_RULES", "QT_MESSAGE_PATTERN", "QT_LOGGING_CONF"})
        environment.remove(name);
    environment.insert("XDG_CONFIG_HOME", stage.path() + "/config");
    if (!rules.isEmpty())
        environment.insert("QT_LOGGING_RULES", rules);

    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(DEBUGLINES, QStringList{stage.path()} + more);
    const bool finished =
        program.waitForFinished(60000) && program.exitStatus() == QProcess::NormalExit;
    return {finished, program.exitCode(), program.readAllStandardOutput(),
            program.readAllStandardError()};
}

} // namespace

TEST(DebugLines, ReachStandardErrorBareAndALeadingLineBreakGivesAnEmptyLine) {
    const ProgramRun run = runDebugLines({});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "formatted 1\n");
    EXPECT_EQ(run.err.toStdString(), "Scene::Scene()\n"
                                     "read scene definition\n"
                                     "sceneDefinition sceneInfoList:\n"
                                     "author: dock\n"
                                     "sceneDefinition scenarioObjectTypeList:\n"
                                     "scenarioObjectType:boat\n"
                                     "Command 0: name = forward, type = 0\n"
                                     "sceneDefinition commandVector:\n"
                                     "Command: name = Start simulation, type = 0\n"
                                     "sceneDefinition environmentFactorList:\n"
                                     "object b: boat\n"
                                     "Scene::createSceneObject()\n"
                                     "object a: boat\n"
                                     "Scene::createSceneObject()\n"
                                     "\n"
                                     "scenarioObject:a\n"
                                     "object_id:a\n"
                                     "\n"
                                     "scenarioObject:b\n"
                                     "object_id:b\n"
                                     "translation:1:2:3\n"
                                     "Scene::command()\n"
                                     "command_string: scene:Start simulation\n"
                                     "process command: command: command = Start simulation\n"
                                     "value: counted value\n");
}

// Switched off, nothing reaches standard error and nothing is formatted.
TEST(DebugLines, SwitchedOffByTheDefaultCategorysRuleWriteAndFormatNothing) {
    const ProgramRun run = runDebugLines({}, "default.debug=false");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "formatted 0\n");
    EXPECT_EQ(run.err, "");
}

TEST(DebugLines, SwitchedOffByACategoryFilterWriteAndFormatNothing) {
    const ProgramRun run = runDebugLines({"--filter"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "formatted 0\n");
    EXPECT_EQ(run.err, "");
}
