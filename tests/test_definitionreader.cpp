// Tests of the scene definition reader: documents, failures, nesting, the dump, and
// readSceneDefinition of the built plug-ins.
#include <QBuffer>
#include <QFile>
#include <QLoggingCategory>
#include <gtest/gtest.h>

#include "capture.h"
#include "casename.h"
#include "command.h"
#include "environmentfactor.h"
#include "fixtures.h"
#include "loadedscene.h"
#include "recordingobject.h"
#include "scenarioobjecttype.h"
#include "scenedefinition.h"
#include "scenedefinitionreader.h"
#include "sceneinterface.h"
#include "testscene.h"

namespace {

// Six significant digits and the shortest form, so 30 is shown as "30", -2.5e1 as "-25" and .5 as
// "0.5"; a value beyond float prints as "inf". It returns a string because the arg() overload that
// takes several values at once accepts strings only.
QString number(float value) {
    return QString::number(double(value));
}

// A compact, ordered picture of everything a definition holds.
std::string describe(SceneDefinition& definition) {
    // QMap iterates in key order, so information, types and factors appear sorted by key whatever
    // their order in the document: types read as one, two, three are listed as one, three, two.
    // The command vectors keep document order. An expected picture has to follow both rules.
    QStringList info;
    const QMap<QString, QString>& infoList = *definition.getSceneInfoList();
    for (auto it = infoList.constBegin(); it != infoList.constEnd(); ++it)
        info << it.key() + "=" + it.value();

    // A type keeps its commands twice, in a table read by index and in a vector of Command
    // objects. Both are printed, the table first, so a command stored in only one of them shows up
    // as a difference. The ship's single command therefore reads "forward=0|forward=0".
    QStringList types;
    const QMap<QString, ScenarioObjectType*>& typeList = *definition.getScenarioObjectTypeList();
    for (auto it = typeList.constBegin(); it != typeList.constEnd(); ++it) {
        ScenarioObjectType* type = it.value();
        QStringList props, table, commands;
        // Values are printed as initial/max/min, while the debug dump gives initial, min, max. A
        // speed of initial 0, max 30 and min 0 becomes "speed=0/30/0" here; mind the difference
        // when writing both expectations for one document.
        for (int i = 0; i < type->getPropSize(); ++i)
            props << QString("%1=%2/%3/%4")
                         .arg(type->getPropName(i), number(type->getPropInit(i)),
                              number(type->getPropMax(i)), number(type->getPropMin(i)));
        for (int i = 0; i < type->getCmdSize(); ++i)
            table << QString("%1=%2").arg(type->getCmdName(i)).arg(type->getCmdType(i));
        for (Command* command : *type->getCommandVector())
            commands << QString("%1=%2").arg(command->getName()).arg(int(command->getType()));
        // The map key and the object's own name are both printed, so a type filed under another
        // name than it carries would be seen. Passing all strings to one arg() call replaces the
        // markers in a single pass, so a "%1" inside a name is not taken for a marker.
        types << QString("%1:%2{%3|%4|%5}")
                     .arg(it.key(), type->getName(), props.join(","), table.join(","),
                          commands.join(","));
    }

    QStringList commands;
    for (Command* command : *definition.getCommandVector())
        commands << QString("%1=%2").arg(command->getName()).arg(int(command->getType()));

    // Factors follow the pattern of the types: key, own name, then initial/max/min. Wind with 5,
    // 20 and 0 gives "wind:wind=5/20/0".
    QStringList factors;
    const QMap<QString, EnvironmentFactor*>& factorList = *definition.getEnvironmentFactorList();
    for (auto it = factorList.constBegin(); it != factorList.constEnd(); ++it)
        factors << QString("%1:%2=%3/%4/%5")
                       .arg(it.key(), it.value()->getName(), number(it.value()->getInitial()),
                            number(it.value()->getMax()), number(it.value()->getMin()));

    return QString("info[%1] types[%2] cmds[%3] factors[%4]")
        .arg(info.join(","), types.join(","), commands.join(","), factors.join(","))
        .toStdString();
}

// Reads the file as the reader reads a named document: through the file itself.
DefinitionRead readFileInto(SceneDefinition& definition, const QString& path) {
    // A QFile gives the reader a device with a name of its own, which a plain buffer lacks; the
    // cycle tests need that for the document they start from. The check on open() is an EXPECT
    // because gtest's ASSERT macros return without a value and cannot be used in a function that
    // returns one.
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << qPrintable(path);
    SceneDefinitionReader reader(&definition);
    const bool ok = reader.read(&file);
    return {ok, reader.errorString()};
}

// An error string has the message on its first line and the position on the second. Cutting it at
// the first line break lets the tables state messages without line and column; an empty string
// stays empty, which is what a successful read is compared with.
QString firstLine(const QString& text) {
    return text.section('\n', 0, 0);
}

// One element of each kind the reader handles: information, a type with a property and a command,
// scene commands and a factor. Several tests share it, so a change here must be carried into
// harbourPicture and the dump lists below.
const char* const harbour = "<scene>"
                            "<description>Harbour patrol</description>"
                            "<scenario_object_type><name>ship</name>"
                            "<property><name>speed</name><initial>0</initial><max>30</max>"
                            "<min>0</min></property>"
                            "<command><name>forward</name><type>0</type></command>"
                            "</scenario_object_type>"
                            "<command><name>Start simulation</name><type>0</type></command>"
                            "<command><name>Stop simulation</name><type>0</type></command>"
                            "<env_factor><name>wind</name><initial>5</initial><max>20</max>"
                            "<min>0</min></env_factor>"
                            "</scene>";

// The picture describe() gives for the harbour document. Its parts come in the fixed order info,
// types, cmds, factors, not in the order of the elements.
const char* const harbourPicture =
    "info[description=Harbour patrol] types[ship:ship{speed=0/30/0|forward=0|forward=0}] "
    "cmds[Start simulation=0,Stop simulation=0] factors[wind:wind=5/20/0]";

// The dump of the harbour definition, in three parts: before, of and after its type.
const QStringList harbourDumpHead = {
    "sceneDefinition sceneInfoList:",
    "description: Harbour patrol",
    "sceneDefinition scenarioObjectTypeList:",
};
// Numbers in the dump are written with six decimals, unlike the short form in the pictures. The
// type's lines stand apart from head and tail so that a test can put the lines of another type
// next to them.
const QStringList shipDump = {
    "scenarioObjectType:ship",
    "Property 0: name = speed, initial = 0.000000, min = 0.000000, max = 30.000000",
    "Command 0: name = forward, type = 0",
};
const QStringList harbourDumpTail = {
    "sceneDefinition commandVector:",
    "Command: name = Start simulation, type = 0",
    "Command: name = Stop simulation, type = 0",
    "sceneDefinition environmentFactorList:",
    "environmentFactor:wind",
    "EnvironmentFactor: name = wind, initial = 5.000000, min = 0.000000, max = 20.000000",
};
// Objects with static storage in one source file are initialised in the order of their
// definitions, so this sum has to stay below its three parts; above them it would join lists that
// are not yet constructed.
const QStringList harbourDump = harbourDumpHead + shipDump + harbourDumpTail;

} // namespace

// Checks one read from both sides: the stored definition through describe(), and the debug lines.
// The capture is created before the read because the dump is written while the read runs, not when
// the definition is looked at later.
TEST(DefinitionReader, WorkedExampleEndToEnd) {
    SceneDefinition definition;
    DebugCapture debug;
    const DefinitionRead result = readDefinition(definition, harbour);
    EXPECT_TRUE(result.ok) << qPrintable(result.error);
    EXPECT_EQ(describe(definition), harbourPicture);
    EXPECT_EQ(debug.lines(), harbourDump);

    // The factor's current value stays 0; the command objects carry the enum value.
    ScenarioObjectType* ship = definition.getScenarioObjectTypeList()->value("ship");
    // value() gives a null pointer for a missing key and at() requires a valid index, so these two
    // checks are ASSERTs: they end the test before the lines below could use a missing type or
    // command.
    ASSERT_NE(ship, nullptr);
    ASSERT_EQ(ship->getCommandVector()->size(), 1);
    EXPECT_EQ(ship->getCommandVector()->at(0)->getType(), Command::NO_PARAMETER);
    EXPECT_EQ(definition.getCommandVector()->at(1)->getName(), "Stop simulation");
}

// The scenario names the definition by a relative path that is found in the stage directory, so
// the file is written before the read. The dump is expected exactly once: the surrounding scenario
// adds no dump of its own, and its object element adds nothing to the definition.
TEST(DefinitionReader, ScenarioDocumentNamingTheExampleGivesTheSameDefinition) {
    StageDir stage;
    stage.write("scene/harbour.scn", harbour);
    SceneDefinition definition;
    DebugCapture debug;
    const DefinitionRead result =
        readDefinition(definition, "<scenario><object object_id=\"a\" object_type=\"ship\">"
                                   "<translation>1:2:3</translation></object>"
                                   "<scene>scene/harbour.scn</scene></scenario>");
    EXPECT_TRUE(result.ok) << qPrintable(result.error);
    EXPECT_EQ(describe(definition), harbourPicture);
    EXPECT_EQ(debug.lines(), harbourDump);
}

// The picture is filled in for failing rows too, because a failed read does not roll back. For
// example, a property with max 30 holding a child element and a min of 5 after it leaves
// "p=0/30/0": the 30 was stored, the 5 was never reached.
struct DocumentCase {
    const char* name;
    const char* document;
    bool ok;
    const char* message; // first line of the error string; empty when ok
    const char* picture; // what the definition holds afterwards
};

class DefinitionDocuments : public ::testing::TestWithParam<DocumentCase> {};

// Each row starts with a fresh definition, so rows cannot influence one another. The message and
// the picture are compared as std::string against the table's C strings, which compares contents;
// two C strings under EXPECT_EQ would be compared by address.
TEST_P(DefinitionDocuments, ResultMessageAndWhatIsKept) {
    const DocumentCase& c = GetParam();
    SceneDefinition definition;
    const DefinitionRead result = readDefinition(definition, c.document);
    EXPECT_EQ(result.ok, c.ok);
    EXPECT_EQ(firstLine(result.error).toStdString(), c.message);
    EXPECT_EQ(describe(definition), c.picture);
}

// One type "t" makes a document succeed, so that the other elements can be looked at alone.
#define T "<scenario_object_type><name>t</name></scenario_object_type>"
// What describe() prints for the type made by T: key and name "t", then empty places for
// properties, command table and command objects. Both macros are joined to neighbouring literals
// by the compiler, and both are undefined after the table so that the one-letter name cannot
// replace a T in later code.
#define EMPTY_T "types[t:t{||}]"

// clang-format off
const DocumentCase documentCases[] = {
    {"EmptyDocument",                                    "", false, "Premature end of document.", "info[] types[] cmds[] factors[]"},
    {"OnlyAComment",                                     "<!-- nothing -->", false, "Premature end of document.", "info[] types[] cmds[] factors[]"},
    {"NotWellFormedBeforeTheRoot",                       "<?xml version=\"1.0\"?><<scene/>", false, "Expected '?', '!', or '[a-zA-Z]', but got '<'.", "info[] types[] cmds[] factors[]"},
    {"RootScenes",                                       "<scenes>" T "</scenes>", false, "The file is not an Scene or Scenario file.", "info[] types[] cmds[] factors[]"},
    {"RootCaseMatters",                                  "<Scene>" T "</Scene>", false, "The file is not an Scene or Scenario file.", "info[] types[] cmds[] factors[]"},
    {"OnlySceneCommands",                                "<scene><command><name>Start simulation</name><type>0</type></command><command><name>Stop simulation</name></command><note>n</note></scene>", false, "Scene loading failed.", "info[note=n] types[] cmds[Start simulation=0,Stop simulation=0] factors[]"},
    {"NoTypesReplacesAnEarlierXmlError",                 "<scene><command><name>c</name></command><broken></scene>", false, "Scene loading failed.", "info[] types[] cmds[c=0] factors[]"},
    {"BrokenOffAfterTwoTypes",                           "<scene><a>1</a><scenario_object_type><name>one</name></scenario_object_type><command><name>c</name></command><scenario_object_type><name>two</name></scenario_object_type><env_factor><name>f</name><initial>2</initial></env_factor><scenario_object_type><name>three</name>", false, "Premature end of document.", "info[a=1] types[one:one{||},three:three{||},two:two{||}] cmds[c=0] factors[f:f=2/0/0]"},
    {"MismatchedTagKeepsWhatCameBefore",                 "<scene>" T "<author>me</author><b>x</c></scene>", false, "Opening and ending tag mismatch.", "info[author=me] " EMPTY_T " cmds[] factors[]"},
    {"PropertyDirectlyUnderSceneIsInformationAndFails",  "<scene>" T "<property><name>p</name></property><late>x</late></scene>", false, "Expected character data.", "info[property=] " EMPTY_T " cmds[] factors[]"},
    {"ChildElementInATypeName",                          "<scene><scenario_object_type><name>a<b/></name></scenario_object_type><command><name>late</name></command></scene>", false, "Expected character data.", "info[] types[a:a{||}] cmds[] factors[]"},
    {"ChildElementInACommandType",                       "<scene>" T "<command><name>c</name><type>1<x/></type></command></scene>", false, "Expected character data.", "info[] " EMPTY_T " cmds[c=1] factors[]"},
    // A text broken off by a child element is kept as far as it was read; the reading ends.
    {"ChildElementInSceneInformation",                   "<scene>" T "<author>A.<b/>Writer</author><late>x</late></scene>", false, "Expected character data.", "info[author=A.] " EMPTY_T " cmds[] factors[]"},
    {"ChildElementInAPropertyValue",                     "<scene><scenario_object_type><name>t</name><property><name>p</name><max>30<b/></max><min>5</min></property></scenario_object_type></scene>", false, "Expected character data.", "info[] types[t:t{p=0/30/0||}] cmds[] factors[]"},
    {"ChildElementInATypeCommandName",                   "<scene><scenario_object_type><name>t</name><command><name>for<b/>ward</name></command></scenario_object_type></scene>", false, "Expected character data.", "info[] types[t:t{|for=0|for=0}] cmds[] factors[]"},
    {"ChildElementInASceneCommandName",                  "<scene>" T "<command><name>Start<b/></name><type>2</type></command></scene>", false, "Expected character data.", "info[] " EMPTY_T " cmds[Start=0] factors[]"},
    {"ChildElementInAFactorValue",                       "<scene>" T "<env_factor><name>wind</name><initial>5<x/></initial></env_factor></scene>", false, "Expected character data.", "info[] " EMPTY_T " cmds[] factors[wind:wind=5/0/0]"},
    // Text that is no number gives 0; 1e39 is a number beyond float and gives infinity.
    {"NumbersThatAreNotNumbers",                         "<scene><scenario_object_type><name>t</name><property><name>p</name><initial>fast</initial><max>1,5</max><min>-2.5e1</min></property><command><name>go</name><type>abc</type></command><command><name>aim</name><type>2</type></command><command><name>odd</name><type>7</type></command><command><name>hex</name><type>0x2</type></command></scenario_object_type><command><name>s</name><type>abc</type></command><command><name>u</name><type>2</type></command><env_factor><name>f</name><initial>x</initial><max>1e39</max><min>.5</min></env_factor></scene>", true, "", "info[] types[t:t{p=0/0/-25|go=0,aim=2,odd=7,hex=0|go=0,aim=2,odd=7,hex=0}] cmds[s=0,u=2] factors[f:f=0/inf/0.5]"},
    {"LaterValueWins",                                   "<scene><scenario_object_type><name>first</name><name>t</name><property><name>p</name><max>1</max><max>2</max><initial>3</initial><initial>4</initial></property><command><type>1</type><name>a</name><name>b</name><type>2</type></command></scenario_object_type><info>1</info><info>2</info></scene>", true, "", "info[info=2] types[t:t{p=4/2/0|b=2|b=2}] cmds[] factors[]"},
    {"TwoTypesOfOneNameLeaveTheSecond",                  "<scene><scenario_object_type><name>ship</name><property><name>a</name></property></scenario_object_type><scenario_object_type><name>ship</name><property><name>b</name></property><command><name>c</name></command></scenario_object_type></scene>", true, "", "info[] types[ship:ship{b=0/0/0|c=0|c=0}] cmds[] factors[]"},
    {"UnnamedTypesAndFactors",                           "<scene><scenario_object_type><property><name>a</name></property></scenario_object_type><scenario_object_type name=\"named\"><property><name>b</name></property></scenario_object_type><env_factor><initial>1</initial></env_factor></scene>", true, "", "info[] types[unnamed:unnamed{b=0/0/0||}] cmds[] factors[unnamed:unnamed=1/0/0]"},
    {"AttributesAreNeverRead",                           "<scene><scenario_object_type name=\"x\"><name kind=\"y\">t</name><property max=\"9\"><name>p</name></property></scenario_object_type><command type=\"2\"><name>c</name></command></scene>", true, "", "info[] types[t:t{p=0/0/0||}] cmds[c=0] factors[]"},
    {"OtherElementsInsideArePassedOverWithTheirContent", "<scene><scenario_object_type><note><name>no</name><deep><x/></deep></note><name>t</name><property><junk><name>no</name></junk><name>p</name></property><command><junk><type>2</type></junk><name>c</name></command></scenario_object_type><command><name>s</name><extra><type>1</type></extra></command><env_factor><more><name>no</name></more><name>f</name></env_factor></scene>", true, "", "info[] types[t:t{p=0/0/0|c=0|c=0}] cmds[s=0] factors[f:f=0/0/0]"},
    {"SceneInformationTextsEmptyOnesToo",                "<scene>" T "<author>A. Writer</author><empty/><blank></blank><spaced>  two  words </spaced></scene>", true, "", "info[author=A. Writer,blank=,empty=,spaced=  two  words ] " EMPTY_T " cmds[] factors[]"},
    {"NamesAreTakenVerbatim",                            "<scene><scenario_object_type><name> ship </name></scenario_object_type><command><name> Start simulation</name></command></scene>", true, "", "info[] types[ ship : ship {||}] cmds[ Start simulation=0] factors[]"},
    {"ContentAfterTheRootIsNotExamined",                 "<scene>" T "</scene><<garbage", true, "", "info[] " EMPTY_T " cmds[] factors[]"},
    {"ScenarioWithoutSceneChildAddsNothing",             "<scenario><object object_id=\"a\"><scale>1:1:1</scale></object><terrain>x.dem</terrain></scenario>", true, "", "info[] types[] cmds[] factors[]"},
    {"ScenarioNamingAMissingFile",                       "<scenario><scene>scene/none.scn</scene></scenario>", false, "Cannot read Scene file.", "info[] types[] cmds[] factors[]"},
    {"ScenarioSceneHoldingAChildElement",                "<scenario><scene>scene/<b/>none.scn</scene></scenario>", false, "Expected character data.", "info[] types[] cmds[] factors[]"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, DefinitionDocuments, ::testing::ValuesIn(documentCases),
                         CaseName());

#undef T
#undef EMPTY_T

// Pins the full two-line form of the error string, which the table tests cut to its first line.
// The position is where the reader stood when the error was raised, not where the offending
// element began.
TEST(DefinitionReader, ErrorStringGivesMessageLineAndColumn) {
    SceneDefinition definition;
    // Without types the error is raised after the root's end tag: line 2, just after "</scene>".
    const DefinitionRead noTypes =
        readDefinition(definition, "<scene>\n<command><name>c</name></command></scene>\n<tail/>");
    EXPECT_FALSE(noTypes.ok);
    EXPECT_EQ(noTypes.error, "Scene loading failed.\nLine 2, column 41");

    SceneDefinition other;
    const DefinitionRead wrongRoot = readDefinition(other, "<?xml version=\"1.0\"?>\n\n  <scenes>");
    // The root is refused as soon as its start tag is read: two blanks and the eight characters of
    // "<scenes>" on the third line give column 10. The document has no end tag, yet the wrong root
    // is what gets reported.
    EXPECT_EQ(wrongRoot.error, "The file is not an Scene or Scenario file.\nLine 3, column 10");
}

// Type, property and factor names keep 31 characters and names in a type's command table 63. The
// inputs of 40 and 70 characters are clearly beyond both limits, and an overlong name does not
// make the read fail.
TEST(DefinitionReader, LongNamesAreCutToTheirBuffers) {
    const QByteArray name40(40, 'n'), cmd70(70, 'c');
    const QByteArray document = "<scene><scenario_object_type><name>" + name40 +
                                "</name><property><name>" + name40 +
                                "</name></property><command><name>" + cmd70 +
                                "</name></command></scenario_object_type>"
                                "<env_factor><name>" +
                                name40 + "</name></env_factor></scene>";
    SceneDefinition definition;
    ASSERT_TRUE(readDefinition(definition, document).ok);
    const QString cut31(31, 'n');
    // The map key is cut as well as the stored name. Code that looks up a type by the full 40
    // characters of the document would not find it; the key to use is the 31-character form.
    ASSERT_EQ(definition.getScenarioObjectTypeList()->keys(), QStringList{cut31});
    ScenarioObjectType* type = definition.getScenarioObjectTypeList()->value(cut31);
    EXPECT_EQ(QString(type->getName()), cut31);
    EXPECT_EQ(QString(type->getPropName(0)), cut31);
    EXPECT_EQ(QString(type->getCmdName(0)), QString(63, 'c'));
    // The Command object keeps the whole text.
    EXPECT_EQ(type->getCommandVector()->at(0)->getName(), QString(cmd70));
    ASSERT_EQ(definition.getEnvironmentFactorList()->keys(), QStringList{cut31});
    EXPECT_EQ(QString(definition.getEnvironmentFactorList()->value(cut31)->getName()), cut31);
}

// The other side of the limit: names of exactly 31 and 63 characters lose nothing. A bound that is
// one too small would pass unnoticed with much longer names checked only for being cut, but here
// the lookup by the full name would give null.
TEST(DefinitionReader, NamesThatFillTheirBuffersExactlyAreKeptWhole) {
    const QByteArray name31(31, 'n'), cmd63(63, 'c');
    SceneDefinition definition;
    ASSERT_TRUE(readDefinition(definition, "<scene><scenario_object_type><name>" + name31 +
                                               "</name><command><name>" + cmd63 +
                                               "</name></command></scenario_object_type></scene>")
                    .ok);
    ScenarioObjectType* type = definition.getScenarioObjectTypeList()->value(name31);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(QByteArray(type->getCmdName(0)), cmd63);
}

// Reading adds to a definition instead of starting it afresh. Information, types and factors are
// kept by name, so a later one of the same name takes the earlier one's place; commands have no
// key and are appended, even when the name is already there.
TEST(DefinitionReader, ASecondDocumentAddsCommandsAfterAndReplacesTypesAndFactors) {
    SceneDefinition definition;
    ASSERT_TRUE(readDefinition(definition,
                               "<scene><a>1</a><scenario_object_type><name>ship</name>"
                               "<property><name>old</name></property>"
                               "</scenario_object_type><command><name>one</name></command>"
                               "<env_factor><name>wind</name><initial>1</initial>"
                               "</env_factor></scene>")
                    .ok);
    // The pointer is fetched before the second read, since afterwards the map holds the new ship
    // under this key and the old one can no longer be reached through it.
    ScenarioObjectType* first = definition.getScenarioObjectTypeList()->value("ship");
    ASSERT_TRUE(readDefinition(definition, "<scene><b>2</b><scenario_object_type><name>ship</name>"
                                           "</scenario_object_type><scenario_object_type><name>boat"
                                           "</name></scenario_object_type><command><name>one</name>"
                                           "</command><command><name>two</name><type>1</type>"
                                           "</command><env_factor><name>wind</name><initial>2"
                                           "</initial></env_factor></scene>")
                    .ok);
    // The old ship had a property and the new one has none, so "ship:ship{||}" shows replacement
    // and not merging. Command "one" appears twice because both documents contain it, and wind has
    // gone from 1 to 2.
    EXPECT_EQ(describe(definition), "info[a=1,b=2] types[boat:boat{||},ship:ship{||}] "
                                    "cmds[one=0,one=0,two=1] factors[wind:wind=2/0/0]");
    // The replaced type is still a valid object for whoever kept it.
    EXPECT_EQ(QString(first->getPropName(0)), "old");
}

TEST(DefinitionReader, DumpShowsTheWholeDefinitionAfterEachDocument) {
    SceneDefinition definition;
    ASSERT_TRUE(readDefinition(definition, harbour).ok);
    // The capture starts after the first read, so the harbour document's own dump is not among the
    // lines compared below.
    DebugCapture debug;
    ASSERT_TRUE(readDefinition(definition, "<scene><scenario_object_type><name>buoy</name>"
                                           "<property><name>blink</name><initial>1.5</initial>"
                                           "<max>2</max><min>-1</min></property>"
                                           "<command><name>Light</name><type>2</type></command>"
                                           "<command><name>Dim</name></command>"
                                           "</scenario_object_type></scene>")
                    .ok);
    // The document orders the limits as max 2, min -1, but the dump has min first. Commands are
    // numbered from 0 in document order, and Dim, which has no type element, is shown with type 0.
    const QStringList buoyDump = {
        "scenarioObjectType:buoy",
        "Property 0: name = blink, initial = 1.500000, min = -1.000000, max = 2.000000",
        "Command 0: name = Light, type = 2",
        "Command 1: name = Dim, type = 0",
    };
    // Though the second document holds only the buoy, the dump also lists the ship, the commands
    // and the factor of the first. The buoy comes before the ship because types are listed by
    // name.
    EXPECT_EQ(debug.lines(), harbourDumpHead + buoyDump + shipDump + harbourDumpTail);
}

// The read fails because there is no type, but the dump still comes and shows the command that was
// kept. The headings of the empty collections are written too, so a dump has at least its four
// heading lines.
TEST(DefinitionReader, DumpIsWrittenEvenWhenTheDocumentFails) {
    SceneDefinition definition;
    DebugCapture debug;
    EXPECT_FALSE(readDefinition(definition, "<scene><command><name>c</name></command></scene>").ok);
    // The expected list is wrapped in parentheses because the preprocessor does not see braces as
    // grouping: without them each comma in the list would start a new macro argument.
    EXPECT_EQ(
        debug.lines(),
        (QStringList{"sceneDefinition sceneInfoList:", "sceneDefinition scenarioObjectTypeList:",
                     "sceneDefinition commandVector:", "Command: name = c, type = 0",
                     "sceneDefinition environmentFactorList:"}));
}

// The dump must be an output only, with no effect on the result. The same harbour document is read
// with the debug category disabled, and the definition has to match the picture of the normal run.
TEST(DefinitionReader, WithTheDebugOutputOffNothingIsWrittenAndReadingIsTheSame) {
    QLoggingCategory::setFilterRules("default.debug=false");
    SceneDefinition definition;
    // Both results live outside the inner block so that they can be checked once the capture has
    // ended. The read result starts as a failure, so the check for success can pass only through
    // the value the read returned.
    DefinitionRead result{false, {}};
    QStringList lines;
    {
        DebugCapture debug;
        result = readDefinition(definition, harbour);
        lines = debug.lines();
    }
    // Filter rules apply to the whole process, not to this test. They are reset before the checks;
    // left in place, they would silence the debug lines that later tests in the same program
    // expect.
    QLoggingCategory::setFilterRules(QString());
    EXPECT_TRUE(result.ok);
    EXPECT_TRUE(lines.isEmpty()) << qPrintable(lines.join('\n'));
    EXPECT_EQ(describe(definition), harbourPicture);
}

// Nested scenario documents.

TEST(DefinitionReaderNesting, TwoSceneChildrenAddBothAndDumpOncePerDocument) {
    StageDir stage;
    stage.write("scene/a.scn", "<scene><scenario_object_type><name>a</name>"
                               "</scenario_object_type><command><name>ca</name></command></scene>");
    stage.write("scene/b.scn", "<scene><scenario_object_type><name>b</name>"
                               "</scenario_object_type><command><name>cb</name></command></scene>");
    SceneDefinition definition;
    DebugCapture debug;
    // Only a scene element directly below the root is followed. The one inside "other" names a
    // file that does not exist, so following it would turn this read into a failure.
    const DefinitionRead result = readDefinition(
        definition, "<scenario><scene>scene/a.scn</scene><other><scene>no.scn</scene></other>"
                    "<scene>scene/b.scn</scene></scenario>");
    EXPECT_TRUE(result.ok) << qPrintable(result.error);
    EXPECT_EQ(describe(definition), "info[] types[a:a{||},b:b{||}] cmds[ca=0,cb=0] factors[]");
    // Two documents are named and each ends with a dump of everything gathered so far. Command ca
    // is therefore written in both dumps and cb only in the second; a dump for the outer scenario
    // would raise all three counts.
    EXPECT_EQ(debug.lines().count("sceneDefinition sceneInfoList:"), 2);
    EXPECT_EQ(debug.lines().count("Command: name = ca, type = 0"), 2);
    EXPECT_EQ(debug.lines().count("Command: name = cb, type = 0"), 1);
}

// A named document may itself be a scenario. The chain runs from level1 through level2 and level3
// to deep.scn, and reading then returns to level1 for its second child, so both "deep" and "top"
// must be present.
TEST(DefinitionReaderNesting, ScenarioDocumentsAreFollowedToAnyDepth) {
    StageDir stage;
    stage.write("level3.xml", "<scenario><scene>scene/deep.scn</scene></scenario>");
    stage.write("level2.xml", "<scenario><scene>level3.xml</scene></scenario>");
    stage.write("level1.xml", "<scenario><scene>level2.xml</scene>"
                              "<scene>scene/top.scn</scene></scenario>");
    stage.write("scene/deep.scn", "<scene><scenario_object_type><name>deep</name>"
                                  "</scenario_object_type></scene>");
    stage.write("scene/top.scn", "<scene><scenario_object_type><name>top</name>"
                                 "</scenario_object_type></scene>");
    SceneDefinition definition;
    const DefinitionRead result = readFileInto(definition, stage.path() + "/level1.xml");
    EXPECT_TRUE(result.ok) << qPrintable(result.error);
    EXPECT_EQ(describe(definition), "info[] types[deep:deep{||},top:top{||}] cmds[] factors[]");
}

// Naming a document again after its first reading has finished is allowed; only a document that is
// still being read may not be entered again. Remembering every file ever read would break this
// case. The command appears twice, while the type is replaced by its namesake.
TEST(DefinitionReaderNesting, ADocumentNamedTwiceWithoutACycleIsReadTwice) {
    StageDir stage;
    stage.write("inner.xml", "<scenario><scene>scene/x.scn</scene></scenario>");
    stage.write("scene/x.scn", "<scene><scenario_object_type><name>x</name>"
                               "</scenario_object_type><command><name>c</name></command></scene>");
    SceneDefinition definition;
    const DefinitionRead result = readDefinition(
        definition, "<scenario><scene>inner.xml</scene><scene>inner.xml</scene></scenario>");
    EXPECT_TRUE(result.ok) << qPrintable(result.error);
    EXPECT_EQ(describe(definition), "info[] types[x:x{||}] cmds[c=0,c=0] factors[]");
}

// The files are pairs of path and contents, written into the stage directory before the read. The
// start file has to be one of them. scene/ok.scn is not listed, since the test writes it for each
// row.
struct CycleCase {
    const char* name;
    const char* start; // the file read first
    std::vector<std::pair<const char*, const char*>> files;
};

class DefinitionReaderCycles : public ::testing::TestWithParam<CycleCase> {};

// Every row reaches scene/ok.scn before its cycle closes, so type "ok" proves that additions made
// before the error remain. In the longest chain d.xml leads back to b.xml and not to the start
// file, so comparing with the first document alone would not end it.
TEST_P(DefinitionReaderCycles, EndWithAParseErrorAndKeepWhatWasAdded) {
    StageDir stage;
    for (const auto& file : GetParam().files)
        stage.write(file.first, file.second);
    stage.write("scene/ok.scn", "<scene><scenario_object_type><name>ok</name>"
                                "</scenario_object_type></scene>");
    SceneDefinition definition;
    // The start file is opened by its full path while the documents refer to it by relative names,
    // one of them spelled "./scene/../self.xml". The cycle is found only if such spellings are
    // recognised as one file.
    const DefinitionRead result = readFileInto(definition, stage.path() + "/" + GetParam().start);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(firstLine(result.error), "Parse error in Scene file.");
    EXPECT_EQ(describe(definition), "info[] types[ok:ok{||}] cmds[] factors[]");
}

// clang-format off
const CycleCase cycleCases[] = {
    {"SelfInclusion",                   "self.xml", {{"self.xml", "<scenario><scene>scene/ok.scn</scene><scene>self.xml</scene>" "</scenario>"}}},
    {"SelfInclusionThroughAnotherPath", "self.xml", {{"self.xml", "<scenario><scene>scene/ok.scn</scene>" "<scene>./scene/../self.xml</scene></scenario>"}}},
    {"TwoDocumentsNamingEachOther",     "a.xml", {{"a.xml", "<scenario><scene>b.xml</scene></scenario>"}, {"b.xml", "<scenario><scene>scene/ok.scn</scene><scene>a.xml</scene>" "</scenario>"}}},
    {"ALongerChainBackToTheMiddle",     "a.xml", {{"a.xml", "<scenario><scene>scene/ok.scn</scene><scene>b.xml</scene>" "<scene>scene/late.scn</scene></scenario>"}, {"b.xml", "<scenario><scene>c.xml</scene></scenario>"}, {"c.xml", "<scenario><scene>d.xml</scene></scenario>"}, {"d.xml", "<scenario><scene>b.xml</scene></scenario>"}, {"scene/late.scn", "<scene><scenario_object_type><name>late</name>" "</scenario_object_type></scene>"}}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, DefinitionReaderCycles, ::testing::ValuesIn(cycleCases),
                         CaseName());

// The outer document is a buffer and has no file name to be recognised by. It names self.xml,
// which is opened as a file and then names itself; the repetition is caught there, one level
// further in than when the reading starts from the file.
TEST(DefinitionReaderNesting, ASelfIncludingDocumentGivenAsABufferIsStoppedToo) {
    StageDir stage;
    stage.write("self.xml", "<scenario><scene>self.xml</scene></scenario>");
    SceneDefinition definition;
    const DefinitionRead result =
        readDefinition(definition, "<scenario><scene>self.xml</scene></scenario>");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(firstLine(result.error), "Parse error in Scene file.");
}

// The inner mismatch of tags is not passed on in its own words: the outer reader reports a parse
// error in the named file. The type and command read before the break stay, and after.scn, though
// valid, is not read.
TEST(DefinitionReaderNesting, AFailingNamedDocumentGivesAParseErrorAndKeepsItsAdditions) {
    StageDir stage;
    stage.write("scene/half.scn", "<scene><scenario_object_type><name>half</name>"
                                  "</scenario_object_type><command><name>c</name></command>"
                                  "<broken></scene>");
    stage.write("scene/after.scn", "<scene><scenario_object_type><name>after</name>"
                                   "</scenario_object_type></scene>");
    SceneDefinition definition;
    const DefinitionRead result = readDefinition(
        definition, "<scenario><scene>scene/half.scn</scene><scene>scene/after.scn</scene>"
                    "</scenario>");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(firstLine(result.error), "Parse error in Scene file.");
    EXPECT_EQ(describe(definition), "info[] types[half:half{||}] cmds[c=0] factors[]");
}

// There is no ok member as in DocumentCase because every row is expected to fail; the rows differ
// in which error comes first and in what had been added by then.
struct OrderCase {
    const char* name;
    const char* document;
    const char* message; // first line of the error string
    const char* picture; // what the definition holds afterwards
};

class DefinitionReadingOrder : public ::testing::TestWithParam<OrderCase> {};

// Each named document is read as its "scene" element is met: an XML error after it keeps it,
// and a failing one ends the reading with its own message before the XML error is reached.
TEST_P(DefinitionReadingOrder, NamedDocumentsAreReadAsTheyAreMet) {
    const OrderCase& c = GetParam();
    StageDir stage;
    // All files are written for every row, whether it names them or not. That way a type missing
    // from a picture means the document was not read, and not that its file was absent;
    // scene/none.scn is the one name deliberately left without a file.
    stage.write("scene/a.scn", "<scene><scenario_object_type><name>a</name>"
                               "</scenario_object_type></scene>");
    stage.write("scene/b.scn", "<scene><scenario_object_type><name>b</name>"
                               "</scenario_object_type></scene>");
    stage.write("scene/half.scn", "<scene><scenario_object_type><name>half</name>"
                                  "</scenario_object_type><broken></scene>");
    // This scenario is faulty itself, but only after its scene child. Type b has been added by the
    // time the mismatch is met, and the outer document then reports the parse error and skips its
    // next child.
    stage.write("inner.xml", "<scenario><scene>scene/b.scn</scene><broken></scenario>");
    SceneDefinition definition;
    const DefinitionRead result = readDefinition(definition, c.document);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(firstLine(result.error).toStdString(), c.message);
    EXPECT_EQ(describe(definition), c.picture);
}

// clang-format off
const OrderCase orderCases[] = {
    {"GoodDocumentBeforeAnXmlError",       "<scenario><scene>scene/a.scn</scene><x></y></scenario>", "Opening and ending tag mismatch.", "info[] types[a:a{||}] cmds[] factors[]"},
    {"GoodDocumentBeforeAPrematureEnd",    "<scenario><scene>scene/a.scn</scene><scene>scene/b", "Premature end of document.", "info[] types[a:a{||}] cmds[] factors[]"},
    {"MissingFileBeforeAnXmlError",        "<scenario><scene>scene/none.scn</scene><x></y></scenario>", "Cannot read Scene file.", "info[] types[] cmds[] factors[]"},
    {"FailingDocumentBeforeAnXmlError",    "<scenario><scene>scene/half.scn</scene><x></y></scenario>", "Parse error in Scene file.", "info[] types[half:half{||}] cmds[] factors[]"},
    {"MissingFileEndsTheLaterChildren",    "<scenario><scene>scene/a.scn</scene><scene>scene/none.scn</scene><scene>scene/b.scn</scene></scenario>", "Cannot read Scene file.", "info[] types[a:a{||}] cmds[] factors[]"},
    {"XmlErrorBeforeTheSceneChild",        "<scenario><x></y><scene>scene/a.scn</scene></scenario>", "Opening and ending tag mismatch.", "info[] types[] cmds[] factors[]"},
    {"NestedDocumentKeepsWhatItReadFirst", "<scenario><scene>inner.xml</scene><scene>scene/a.scn</scene></scenario>", "Parse error in Scene file.", "info[] types[b:b{||}] cmds[] factors[]"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, DefinitionReadingOrder, ::testing::ValuesIn(orderCases),
                         CaseName());

// The first child has a blank before the path. The name is used as written, without trimming, so
// no such file is found, and the second child with the correct name is not tried: the definition
// stays empty.
TEST(DefinitionReaderNesting, AMissingFileStopsTheLaterChildren) {
    StageDir stage;
    stage.write("scene/after.scn", "<scene><scenario_object_type><name>after</name>"
                                   "</scenario_object_type></scene>");
    SceneDefinition definition;
    const DefinitionRead result =
        readDefinition(definition, "<scenario><scene> scene/after.scn</scene>"
                                   "<scene>scene/after.scn</scene></scenario>");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(firstLine(result.error), "Cannot read Scene file.");
    EXPECT_EQ(describe(definition), "info[] types[] cmds[] factors[]");
}

// An empty expected string stands for "no name found". That covers an element that is missing, one
// that is hidden by an earlier end tag, a root other than scenario, and a scene element whose text
// is broken by a child.
struct SceneNameCase {
    const char* name;
    const char* document;
    const char* expected;
};

class ScenarioSceneName : public ::testing::TestWithParam<SceneNameCase> {};

// Unlike a full read, this lookup only fetches a name and needs no definition object. It also
// treats broken text differently: "T<x/>" gives nothing here, whereas scene information keeps the
// part before the child element.
TEST_P(ScenarioSceneName, FindsTheFirstSceneChild) {
    QBuffer buffer;
    // The data has to be set before the buffer is opened, because QBuffer ignores setData() on an
    // open device; the reader would then see an empty document.
    buffer.setData(GetParam().document);
    buffer.open(QIODevice::ReadOnly);
    EXPECT_EQ(SceneDefinitionReader::readScenarioSceneName(&buffer), GetParam().expected);
}

// clang-format off
const SceneNameCase sceneNameCases[] = {
    {"FirstChild",                         "<scenario><scene>T</scene><scene>U</scene></scenario>",                  "T"},
    {"InsideAnOpenElementBeforeAnyEndTag", "<scenario><object object_id=\"a\"><scene>T</scene></object></scenario>", "T"},
    // The search ends at the first end tag: an earlier element with text hides it.
    {"AfterATextElement",                  "<scenario><terrain>x.dem</terrain><scene>T</scene></scenario>",          ""},
    {"AfterAnEmptyElement",                "<scenario><object/><scene>T</scene></scenario>",                         ""},
    {"DefinitionDocument",                 "<scene><scene>T</scene></scene>",                                        ""},
    {"NoSceneChild",                       "<scenario></scenario>",                                                  ""},
    {"EmptyDocument",                      "",                                                                       ""},
    {"SceneWithAChildElement",             "<scenario><scene>T<x/></scene></scenario>",                              ""},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, ScenarioSceneName, ::testing::ValuesIn(sceneNameCases), CaseName());

// readSceneDefinition of the built plug-ins: the scene's own name chooses the file.

class StageDefinition : public ::testing::TestWithParam<const char*> {
  protected:
    // A fatal failure in SetUp() makes gtest skip the test body, so the tests can use loaded.scene
    // without checking it again.
    void SetUp() override { ASSERT_TRUE(loaded.load(GetParam())); }
    // Reads the plug-in's definition from the stage directory; the lines on standard error and
    // the debug lines of the reading stay in errors and lines.
    void readDefinition() {
        // Both captures last for this one call, and their contents are copied into the members
        // before they end. The debug capture is needed for the error check as well: without it the
        // debug lines would go to standard error and mix with the messages. Each call overwrites
        // the members, so they describe the latest reading only.
        DebugCapture debug;
        StreamCapture err(2);
        loaded.scene->readSceneDefinition();
        errors = err.text();
        lines = debug.lines();
    }

    // Members are destroyed in reverse order, so the loaded scene goes before the stage directory
    // it reads from; it is also constructed after it.
    StageDir stage;
    LoadedScene loaded;
    std::string errors;
    QStringList lines;
};

// Files for all three stages are present, each with a type named after its own file. A plug-in
// that read another stage's file would succeed just the same, but its dump would show the wrong
// type name.
TEST_P(StageDefinition, ReadsTheFileOfItsOwnName) {
    const QString name = GetParam();
    for (const char* other : {"basicstage", "motionstage", "earthstage"})
        stage.write(QString("scene/%1.scn").arg(other),
                    QString("<scene><scenario_object_type><name>%1_type</name>"
                            "</scenario_object_type></scene>")
                        .arg(other)
                        .toUtf8());
    readDefinition();
    EXPECT_EQ(errors, "");
    // The opening line "read scene definition" comes from the scene's method and not from the
    // reader, which is why the dumps checked in the reader tests lack it.
    EXPECT_EQ(lines,
              (QStringList{
                  "read scene definition", "sceneDefinition sceneInfoList:",
                  "sceneDefinition scenarioObjectTypeList:", "scenarioObjectType:" + name + "_type",
                  "sceneDefinition commandVector:", "sceneDefinition environmentFactorList:"}));
}

// The stage directory is left without a definition file. Comparing the whole error text shows that
// the message is written once and nothing else with it. The empty line list shows that neither the
// opening line nor a dump is written when the file cannot be opened.
TEST_P(StageDefinition, AMissingFileIsReportedOnceAndNothingIsRead) {
    readDefinition();
    EXPECT_EQ(errors, "ERROR: cannot open scene definition file\n");
    EXPECT_TRUE(lines.isEmpty()) << qPrintable(lines.join('\n'));
}

// The message says "cannot read", while a missing file gives "cannot open", so the two causes can
// be told apart. The type is never closed in this document, yet it appears in the dump, as does
// the command before it.
TEST_P(StageDefinition, ABrokenFileIsReportedAndWhatWasReadStays) {
    stage.write(QString("scene/%1.scn").arg(GetParam()),
                "<scene><command><name>Start simulation</name></command>"
                "<scenario_object_type><name>t</name><broken></scene>");
    readDefinition();
    EXPECT_EQ(errors, "ERROR: cannot read scene definition file\n");
    EXPECT_TRUE(lines.contains("scenarioObjectType:t"));
    EXPECT_TRUE(lines.contains("Command: name = Start simulation, type = 0"));
}

// After the second call the lines hold only the second dump. The command appears twice within it
// because commands are appended, and the type once because it replaced its namesake; a definition
// emptied before each call would give one of each.
TEST_P(StageDefinition, ASecondCallReadsTheFileAgainIntoTheSameDefinition) {
    stage.write(QString("scene/%1.scn").arg(GetParam()),
                "<scene><scenario_object_type><name>t</name></scenario_object_type>"
                "<command><name>Start simulation</name></command></scene>");
    readDefinition();
    readDefinition();
    EXPECT_EQ(lines.count("Command: name = Start simulation, type = 0"), 2);
    EXPECT_EQ(lines.count("scenarioObjectType:t"), 1);
}

// The third argument turns the parameter into the last part of the test's name. gtest accepts only
// letters, digits and underscores there, which the stage names satisfy; a new entry must do so
// too.
INSTANTIATE_TEST_SUITE_P(AllStages, StageDefinition,
                         ::testing::Values("basicstage", "motionstage", "earthstage"),
                         [](const auto& info) { return std::string(info.param); });

// The definition releases what its readers made when it is destroyed, and nothing else; its
// scene destroys its objects first, since they refer to the types. An object class may look
// at its type to the end (a released type would be a read of freed memory, which
// AddressSanitizer reports).
TEST(DefinitionOwnership, TheScenesObjectsGoBeforeTheTypesOfItsDefinition) {
    StageDir dir;
    dir.write("scene/basicstage.scn",
              "<scene><scenario_object_type><name>ship</name></scenario_object_type></scene>");
    // Declared outside the block because it is written while the scene is being destroyed at the
    // block's end and read after that.
    std::string seen;
    {
        // Created before the scene and so destroyed after it, the capture also takes in debug
        // lines written during the scene's destruction.
        DebugCapture quiet;
        TestScene scene;
        scene.readSceneDefinition();
        ASSERT_TRUE(readScenario(
            scene, "<scenario><object object_id=\"a\" object_type=\"ship\"/></scenario>"));
        // The callback runs as the object is destroyed and reads the name through the type
        // pointer. If the definition went first, that would touch a released type. The three
        // outcomes stay distinct: "ship" when the type was there, "no type" for a null pointer,
        // and an empty string if the callback never ran.
        scene.recording("a")->whenDestroyed = [&seen](RecordingObject& object) {
            ScenarioObjectType* type = object.getScenarioObjectType();
            seen = type ? type->getName() : "no type";
        };
    }
    EXPECT_EQ(seen, "ship");
}

// The command, type and factor are local variables, so a definition that deleted whatever its
// collections hold would try to free stack memory. They are declared outside the block to outlive
// the definition and are read afterwards to show they are unchanged.
TEST(DefinitionOwnership, ObjectsOnlyPutIntoTheCollectionsStayTheirMakers) {
    Command command;
    command.setName("Start simulation");
    ScenarioObjectType type;
    type.setName("ship");
    EnvironmentFactor factor;
    factor.setName("wind");
    {
        SceneDefinition definition;
        definition.getCommandVector()->append(&command);
        definition.getScenarioObjectTypeList()->insert("ship", &type);
        definition.getEnvironmentFactorList()->insert("wind", &factor);
        // The same command is put into two vectors, the definition's and the type's. Neither may
        // take ownership, or it would be released twice. It is declared before the type, so it
        // still exists when the type is destroyed at the end of the test.
        type.getCommandVector()->append(&command);
    }
    EXPECT_EQ(command.getName(), "Start simulation");
    EXPECT_STREQ(type.getName(), "ship");
    EXPECT_STREQ(factor.getName(), "wind");
}

// Taking an object out of a collection does not release it: pointers handed out earlier remain
// usable until the definition itself is destroyed. Code that keeps such a pointer must not outlive
// the definition.
TEST(DefinitionOwnership, ReplacedAndClearedObjectsStayValidWhileTheDefinitionLives) {
    SceneDefinition definition;
    SceneDefinitionReader first(&definition);
    QByteArray one("<scene><scenario_object_type><name>ship</name><command><name>forward</name>"
                   "</command></scenario_object_type><command><name>Start simulation</name>"
                   "</command></scene>");
    // Given a pointer, the buffer works on the caller's byte array and makes no copy, so the array
    // is a named variable that lives as long as the buffer.
    QBuffer buffer(&one);
    buffer.open(QIODevice::ReadOnly);
    DebugCapture quiet;
    ASSERT_TRUE(first.read(&buffer));
    ScenarioObjectType* ship = definition.getScenarioObjectTypeList()->value("ship");
    ASSERT_NE(ship, nullptr);
    // Unlike at(), value() gives a null pointer when the index is out of range. Both results can
    // therefore be checked together before they are used.
    Command* forward = ship->getCommandVector()->value(0);
    Command* start = definition.getCommandVector()->value(0);
    ASSERT_TRUE(forward && start);

    // A second ship replaces the first in the map; the clear drops the scene commands.
    SceneDefinitionReader second(&definition);
    QByteArray two("<scene><scenario_object_type><name>ship</name></scenario_object_type></scene>");
    QBuffer again(&two);
    again.open(QIODevice::ReadOnly);
    ASSERT_TRUE(second.read(&again));
    definition.clearCommandVector();
    // The new ship must be a different object at a different address. The comparison is reliable
    // because the old one has not been released, so its memory cannot have been reused for the new
    // one. The command "forward" is reached through the replaced type and has to survive with it.
    EXPECT_NE(definition.getScenarioObjectTypeList()->value("ship"), ship);
    EXPECT_STREQ(ship->getName(), "ship");
    EXPECT_EQ(forward->getName(), "forward");
    EXPECT_EQ(start->getName(), "Start simulation");
}
