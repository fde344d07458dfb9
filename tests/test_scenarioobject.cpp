// Tests of scenario objects: the meta-object the host sees, every slot called by name, motion,
// commands and copying.
#include <GL/gl.h>
#include <QMetaMethod>
#include <array>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>

#include "capture.h"
#include "casename.h"
#include "fixtures.h"
#include "glwindow.h"
#include "hostcalls.h"
#include "loadedscene.h"
#include "recordingobject.h"
#include "scenarioobject.h"
#include "scenarioobjecttype.h"
#include "sceneinterface.h"

using namespace hostcall;

namespace {

// Each test has the basicstage plug-in's root scene.
class WithBasicstage : public ::testing::Test {
  protected:
    // A fatal failure in SetUp() makes the framework skip the test body, so the tests built on
    // this fixture can use loaded.scene without checking it again.
    void SetUp() override { ASSERT_NE(loaded.scene, nullptr); }

    // The framework constructs a new fixture for each test, so objects created in one test do not
    // appear in the next.
    LoadedScene loaded{"basicstage"};
};

} // namespace

class ScenarioObjectMeta : public WithBasicstage {};

// One expected row of the slot table. The position of a row in the array counts too, because it is
// compared with the method at the same offset in the meta-object.
struct SlotCase {
    const char* signature;
    const char* parameterNames;
    const char* returnType;
    // True for the extra entry that the meta-object compiler adds for a default argument:
    // draw(bool) also appears as draw(), and that second entry carries the Cloned attribute.
    bool cloned;
};

TEST_F(ScenarioObjectMeta, TheHostSeesExactlyTheseSlots) {
    QObject* object = loaded.create();
    const QMetaObject* meta = object->metaObject();
    EXPECT_STREQ(meta->className(), "ScenarioObject");
    EXPECT_STREQ(meta->superClass()->className(), "QObject");

    // clang-format off
    const SlotCase expected[] = {
        {"setScenarioObjectID(QString)",               "scenario_object_id",                        "void",                   false},
        {"getScenarioObjectID()",                      "",                                          "QString",                false},
        {"setDisplayState(DISPLAY_STATE)",             "disyplay_state",                            "void",                   false},
        {"getDisplayState()",                          "",                                          "DISPLAY_STATE",          false},
        {"copyScenarioObject(ScenarioObject*)",        "copy_scenario_object",                      "void",                   false},
        {"setScenarioObjectType(ScenarioObjectType*)", "scenario_object_type",                      "void",                   false},
        {"getScenarioObjectType()",                    "",                                          "ScenarioObjectType*",    false},
        {"getFieldValueList()",                        "",                                          "QMap<QString,QString>*", false},
        {"setTranslation(float,float,float)",          "x_translation,y_translation,z_translation", "void",                   false},
        {"getXTranslation()",                          "",                                          "float",                  false},
        {"getYTranslation()",                          "",                                          "float",                  false},
        {"getZTranslation()",                          "",                                          "float",                  false},
        {"setScale(float,float,float)",                "x_scale,y_scale,z_scale",                   "void",                   false},
        {"setVelocity(float,float,float)",             "x_velocity,y_velocity,z_velocity",          "void",                   false},
        {"update(double)",                             "delta_time",                                "void",                   false},
        {"draw(bool)",                                 "picking",                                   "void",                   false},
        {"draw()",                                     "",                                          "void",                   true},
        {"processCommand(QString,QStringList)",        "command,parameter_list",                    "void",                   false},
    };
    // clang-format on
    ASSERT_EQ(meta->methodCount() - meta->methodOffset(), int(std::size(expected)));
    // The size check above is fatal, so this loop cannot run past either list. Moving a slot in
    // the class declaration changes its index and fails here even when its signature is unchanged.
    for (int i = 0; i < int(std::size(expected)); ++i) {
        // Indices start with the inherited QObject methods, so the offset has to be added to reach
        // the first slot that ScenarioObject declares.
        const QMetaMethod method = meta->method(meta->methodOffset() + i);
        SCOPED_TRACE(expected[i].signature);
        EXPECT_EQ(method.methodSignature(), QByteArray(expected[i].signature));
        // Parameter names are compared letter by letter, including unusual spellings, since they
        // are part of the meta-object as the host sees it.
        EXPECT_EQ(method.parameterNames().join(','), QByteArray(expected[i].parameterNames));
        EXPECT_STREQ(method.typeName(), expected[i].returnType);
        EXPECT_EQ(method.methodType(), QMetaMethod::Slot);
        EXPECT_EQ(method.access(), QMetaMethod::Public);
        EXPECT_EQ(bool(method.attributes() & QMetaMethod::Cloned), expected[i].cloned);
    }
    EXPECT_EQ(meta->propertyCount() - meta->propertyOffset(), 0);
    EXPECT_EQ(meta->enumeratorCount() - meta->enumeratorOffset(), 0);
    EXPECT_EQ(meta->classInfoCount() - meta->classInfoOffset(), 0);

    EXPECT_EQ(object->qt_metacast("ScenarioObject"), static_cast<void*>(object));
    EXPECT_EQ(object->qt_metacast("QObject"), static_cast<void*>(object));
    // An object is parented to the scene but does not derive from it, so asking for Scene must
    // give null.
    EXPECT_EQ(object->qt_metacast("Scene"), nullptr);
    EXPECT_EQ(object->parent(), loaded.scene->getQObject());
}

TEST_F(ScenarioObjectMeta, ANewObjectStartsEmptyAtTheOrigin) {
    QObject* object = loaded.create();
    EXPECT_EQ(idOf(object), "");
    EXPECT_EQ(typeOf(object), nullptr);
    // The extra parentheses keep the commas inside the braces from being taken as separators of
    // the macro's arguments.
    EXPECT_EQ(translationOf(object), (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(velocityOf(object), (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(stateOf(object), ScenarioObject::APPEAR);
    // The list exists from the start, even with no fields in it, so callers get an empty map and
    // not a null pointer.
    ASSERT_NE(fieldsOf(object), nullptr);
    EXPECT_TRUE(fieldsOf(object)->isEmpty());
}

// Every slot called by name on an object of a loaded plug-in.
TEST_F(ScenarioObjectMeta, EverySlotWorksWhenCalledByName) {
    // The draw calls further down need a current OpenGL context, so the window comes first, then
    // the scene's own initialisation, then the projection.
    GLWindow window;
    ASSERT_TRUE(window.makeCurrent());
    loaded.scene->initializeScene();
    window.setPerspective();
    QObject* object = loaded.create();
    QObject* other = loaded.create();

    // 0, 1
    ASSERT_TRUE(QMetaObject::invokeMethod(object, "setScenarioObjectID", Q_ARG(QString, "u7")));
    EXPECT_EQ(idOf(object), "u7");
    // 2, 3: the enum travels as its plain value under the name DISPLAY_STATE.
    ScenarioObject::DISPLAY_STATE state = ScenarioObject::HIGHLIGHT;
    // invokeMethod() finds a slot by comparing type names as text, so the name must match the one
    // in the signature, without the class qualifier. The argument itself is passed as the address
    // of the variable.
    ASSERT_TRUE(QMetaObject::invokeMethod(object, "setDisplayState",
                                          QGenericArgument("DISPLAY_STATE", &state)));
    EXPECT_EQ(stateOf(object), ScenarioObject::HIGHLIGHT);
    // An int is passed under the enum's name here. That works because the slot reads the value
    // through the address, which relies on the enum and int having the same size and
    // representation.
    int plain = 0; // NONE
    ASSERT_TRUE(QMetaObject::invokeMethod(object, "setDisplayState",
                                          QGenericArgument("DISPLAY_STATE", &plain)));
    EXPECT_EQ(stateOf(object), ScenarioObject::NONE);
    // 5, 6
    ScenarioObjectType type;
    // For a pointer parameter the meta-call needs the address of a variable holding the pointer,
    // not the pointer itself, hence this named variable.
    ScenarioObjectType* typePointer = &type;
    ASSERT_TRUE(QMetaObject::invokeMethod(object, "setScenarioObjectType",
                                          QGenericArgument("ScenarioObjectType*", &typePointer)));
    EXPECT_EQ(typeOf(object), &type);
    // 7: the object's own list, changed in place.
    QMap<QString, QString>* fields = fieldsOf(object);
    ASSERT_NE(fields, nullptr);
    fields->insert("colour", "red");
    // Getting the same pointer twice shows that the insertion above went into the object's own map
    // and not into a temporary copy.
    EXPECT_EQ(fieldsOf(object), fields);
    EXPECT_EQ(fieldsOf(object)->value("colour"), "red");
    // 8 to 11
    ASSERT_TRUE(setTranslation(object, 1.5f, -2, 3));
    EXPECT_EQ(translationOf(object), (std::array<float, 3>{1.5f, -2, 3}));
    // 12
    ASSERT_TRUE(QMetaObject::invokeMethod(object, "setScale", Q_ARG(float, 2), Q_ARG(float, 0),
                                          Q_ARG(float, -1)));
    // 13, 14
    ASSERT_TRUE(setVelocity(object, 2, 0, -10));
    // Half a second at velocity (2, 0, -10) adds (1, 0, -5) to (1.5, -2, 3), which gives the (2.5,
    // -2, -2) expected below.
    ASSERT_TRUE(update(object, 0.5));
    EXPECT_EQ(translationOf(object), (std::array<float, 3>{2.5f, -2, -2}));
    // 15, 16
    ASSERT_TRUE(QMetaObject::invokeMethod(object, "draw", Q_ARG(bool, false)));
    ASSERT_TRUE(QMetaObject::invokeMethod(object, "draw", Q_ARG(bool, true)));
    ASSERT_TRUE(QMetaObject::invokeMethod(object, "draw"));
    // 17
    {
        DebugCapture debug; // the debug line would otherwise reach standard error too
        // The captures last only for this block. The text is read while the capture is still
        // active, and the exact comparison would fail if the debug line were mixed in.
        StreamCapture err(2);
        ASSERT_TRUE(processCommand(object, "forward", {}));
        EXPECT_EQ(err.text(), "Unit::command()\ncommand: forward\n");
    }
    // The forward command replaces the whole velocity: the earlier x speed of 2 is gone and is not
    // added to the new value.
    EXPECT_EQ(velocityOf(object), (std::array<float, 3>{0, 0, -10}));
    // 4
    ScenarioObject* source = static_cast<ScenarioObject*>(object);
    ASSERT_TRUE(QMetaObject::invokeMethod(other, "copyScenarioObject",
                                          QGenericArgument("ScenarioObject*", &source)));
    EXPECT_EQ(idOf(other), "u7");
    EXPECT_EQ(typeOf(other), &type);
    EXPECT_EQ(*fieldsOf(other), *fields);
    // The source stands at (2.5, -2, -2) by now, so finding the copy still at the origin shows
    // that position is not copied.
    EXPECT_EQ(translationOf(other), (std::array<float, 3>{0, 0, 0}));
    window.doneCurrent();
}

TEST_F(ScenarioObjectMeta, DrawWithoutArgumentDrawsAsDrawFalse) {
    GLWindow window(48, 48);
    ASSERT_TRUE(window.makeCurrent());
    loaded.scene->initializeScene();
    window.setPerspective();
    QObject* object = loaded.create();
    // The negative z places the object in front of the viewer, who looks down the negative z axis
    // in OpenGL.
    setTranslation(object, 0.3f, -0.2f, -4);

    // Draws one picture from a fixed starting state and reads it back. Both calls use the same
    // back buffer, so without the clear and the identity matrix the second picture could depend on
    // what the first one left behind.
    auto frame = [&](auto draw) {
        glClearColor(0.1f, 0.2f, 0.3f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        draw();
        // Waits until the drawing is finished before the pixels are read.
        glFinish();
        return window.backBuffer();
    };
    const QImage plain =
        frame([&] { QMetaObject::invokeMethod(object, "draw", Q_ARG(bool, false)); });
    const QImage shorter = frame([&] { QMetaObject::invokeMethod(object, "draw"); });
    // Compares the two images pixel by pixel with no tolerance, which works because the same
    // context draws the same object twice.
    EXPECT_TRUE(plain == shorter);
    window.doneCurrent();
}

// Motion.

struct MotionCase {
    const char* name;
    // The start position and the velocity are set by name before the single update. The array end
    // below is the position expected after it.
    std::array<float, 3> start, velocity;
    double delta_time;
    std::array<float, 3> end;
};

// WithParamInterface adds the table parameter to a fixture that already derives from Test;
// TestWithParam would bring in Test a second time.
class ScenarioObjectMotion : public WithBasicstage,
                             public ::testing::WithParamInterface<MotionCase> {};

TEST_P(ScenarioObjectMotion, UpdateMovesByVelocityTimesTime) {
    const MotionCase& c = GetParam();
    QObject* object = loaded.create();
    setTranslation(object, c.start[0], c.start[1], c.start[2]);
    setVelocity(object, c.velocity[0], c.velocity[1], c.velocity[2]);
    ASSERT_TRUE(update(object, c.delta_time));
    // The floats are compared exactly. The table uses values whose products and sums are exact in
    // binary, such as 10 + 2 * 0.5 = 11, or a sum that overflows.
    EXPECT_EQ(translationOf(object), c.end);
}

// Expected when a sum leaves the float range: 3e38 + 3e38 * 1 is 6e38, beyond the largest float of
// about 3.4e38. The position becomes infinite and does not wrap or stop at the maximum.
const float infinity = std::numeric_limits<float>::infinity();

// clang-format off
const MotionCase motionCases[] = {
    {"HalfAStep",                {0, 0, 0},     {2, 0, -10},   0.5,  {1, 0, -5}},
    {"FromElsewhere",            {10, 1, -20},  {2, 0, -10},   0.5,  {11, 1, -25}},
    {"NoTime",                   {3, 4, 5},     {2, 0, -10},   0,    {3, 4, 5}},
    {"Backwards",                {0, 0, 0},     {2, 0, -10},   -0.5, {-1, 0, 5}},
    {"NoVelocity",               {3, 4, 5},     {0, 0, 0},     100,  {3, 4, 5}},
    {"BeyondFloatGivesInfinity", {3e38f, 0, 0}, {3e38f, 0, 0}, 1,    {infinity, 0, 0}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, ScenarioObjectMotion, ::testing::ValuesIn(motionCases), CaseName());

TEST(ScenarioObject, MotionLeavesTheFieldTextsOfTheFile) {
    LoadedScene loaded("basicstage");
    ASSERT_NE(loaded.scene, nullptr);
    ASSERT_TRUE(readScenario(*loaded.scene,
                             "<scenario><object object_id=\"a\"><translation>1:2:3</translation>"
                             "<velocity>1:0:0</velocity></object></scenario>"));
    // value(0) gives null for an empty list, so a scene without objects ends at the next assertion
    // and not in an invalid access.
    QObject* object = loaded.scene->getQObject()->children().value(0);
    ASSERT_NE(object, nullptr);
    // The order of the two calls matters for the result: the object first moves 4 seconds at x
    // speed 1, from 1 to 5, and only then gets the forward velocity, which changes no position by
    // itself.
    update(object, 4);
    processCommand(object, "forward", {});
    EXPECT_EQ(translationOf(object), (std::array<float, 3>{5, 2, 3}));
    // The texts still say what was read, although both the position and the velocity of the object
    // have changed since.
    EXPECT_EQ(fieldsOf(object)->value("translation"), "1:2:3");
    EXPECT_EQ(fieldsOf(object)->value("velocity"), "1:0:0");
}

// Commands.

struct CommandCase {
    const char* name;
    const char* command;
    QStringList parameters;
    // Whether the command is expected to act, that is to set the velocity to (0, 0, -10) and to
    // write one debug line with the object's identifier.
    bool forward;
    // The complete output, with the command repeated exactly as given. An empty command still
    // produces both lines, the second ending in a space.
    const char* stderrText;
};

class ScenarioObjectCommands : public WithBasicstage,
                               public ::testing::WithParamInterface<CommandCase> {};

TEST_P(ScenarioObjectCommands, TwoLinesOnStandardErrorAndOnlyForwardActs) {
    const CommandCase& c = GetParam();
    QObject* object = loaded.create();
    QMetaObject::invokeMethod(object, "setScenarioObjectID", Q_ARG(QString, "u1"));
    // A starting velocity that differs from the forward one in each component, so an ignored
    // command can be told from one that acted.
    setVelocity(object, 1, 2, 3);
    // Declared outside the inner block because its lines are checked at the end, while the capture
    // of standard error has to finish earlier.
    DebugCapture debug;
    std::string written;
    {
        StreamCapture err(2);
        ASSERT_TRUE(processCommand(object, c.command, c.parameters));
        // Copied out here because the capture ends with this block.
        written = err.text();
    }
    EXPECT_EQ(written, c.stderrText);
    EXPECT_EQ(velocityOf(object),
              c.forward ? (std::array<float, 3>{0, 0, -10}) : (std::array<float, 3>{1, 2, 3}));
    // A command that is not recognised writes no debug line at all; its two lines on standard
    // error are its only output.
    EXPECT_EQ(debug.lines(), c.forward ? QStringList{"forward: unit_id = u1"} : QStringList{});
}

// clang-format off
const CommandCase commandCases[] = {
    {"Forward",                  "forward",       {"0"},            true,  "Unit::command()\ncommand: forward\n"},
    {"ForwardWithoutParameters", "forward",       {},               true,  "Unit::command()\ncommand: forward\n"},
    {"ForwardWithAnyParameters", "forward",       {"1", "", "x:y"}, true,  "Unit::command()\ncommand: forward\n"},
    {"CaseMatters",              "Forward",       {"0"},            false, "Unit::command()\ncommand: Forward\n"},
    {"NoSpacesAround",           " forward",      {},               false, "Unit::command()\ncommand:  forward\n"},
    {"Other",                    "Hold position", {"0"},            false, "Unit::command()\ncommand: Hold position\n"},
    {"Empty",                    "",              {},               false, "Unit::command()\ncommand: \n"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, ScenarioObjectCommands, ::testing::ValuesIn(commandCases),
                         CaseName());

// Copying.

TEST(ScenarioObject, CopyTakesIdentifierTypeAndExactlyTheOtherFields) {
    LoadedScene loaded("basicstage");
    ASSERT_NE(loaded.scene, nullptr);
    QObject* from = loaded.create();
    QObject* to = loaded.create();
    // A local type is enough, because the test only compares its address. Nothing needs to be
    // defined in it.
    ScenarioObjectType type;
    ScenarioObjectType* typePointer = &type;
    QMetaObject::invokeMethod(from, "setScenarioObjectID", Q_ARG(QString, "src"));
    QMetaObject::invokeMethod(from, "setScenarioObjectType",
                              QGenericArgument("ScenarioObjectType*", &typePointer));
    fieldsOf(from)->insert("a", "1");
    setTranslation(from, 9, 9, 9);
    QMetaObject::invokeMethod(to, "setScenarioObjectID", Q_ARG(QString, "dst"));
    fieldsOf(to)->insert("b", "2");
    setTranslation(to, 1, 2, 3);
    // The target gets its own position, velocity and display state, all different from the
    // defaults and from the source, so that an accidental copy of one of them would show.
    setVelocity(to, 4, 5, 6);
    ScenarioObject::DISPLAY_STATE state = ScenarioObject::SELECT;
    QMetaObject::invokeMethod(to, "setDisplayState", QGenericArgument("DISPLAY_STATE", &state));

    ScenarioObject* source = static_cast<ScenarioObject*>(from);
    ASSERT_TRUE(QMetaObject::invokeMethod(to, "copyScenarioObject",
                                          QGenericArgument("ScenarioObject*", &source)));
    EXPECT_EQ(idOf(to), "src");
    EXPECT_EQ(typeOf(to), &type);
    // The target's own field b is gone: the source's fields replace the map and are not merged
    // into it.
    EXPECT_EQ(*fieldsOf(to), (QMap<QString, QString>{{"a", "1"}}));
    EXPECT_NE(fieldsOf(to), fieldsOf(from)) << "a copy, not the other object's list";
    EXPECT_EQ(translationOf(to), (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(velocityOf(to), (std::array<float, 3>{4, 5, 6}));
    EXPECT_EQ(stateOf(to), ScenarioObject::SELECT);
}

TEST(ScenarioObject, CopyFromNothingOrFromItselfChangesNothing) {
    LoadedScene loaded("basicstage");
    ASSERT_NE(loaded.scene, nullptr);
    QObject* object = loaded.create();
    QMetaObject::invokeMethod(object, "setScenarioObjectID", Q_ARG(QString, "me"));
    fieldsOf(object)->insert("a", "1");
    // The null pointer is tried first, then the object itself. Copying from itself is the delicate
    // case, since clearing the map before reading the source would lose field a.
    for (ScenarioObject* source :
         {static_cast<ScenarioObject*>(nullptr), static_cast<ScenarioObject*>(object)}) {
        // A true result only means that the slot was found and called; the checks below show that
        // the call had no effect.
        ASSERT_TRUE(QMetaObject::invokeMethod(object, "copyScenarioObject",
                                              QGenericArgument("ScenarioObject*", &source)));
        EXPECT_EQ(idOf(object), "me");
        EXPECT_EQ(*fieldsOf(object), (QMap<QString, QString>{{"a", "1"}}));
    }
}

// Meta-calls of the virtual slots reach a derived class's own versions.

TEST(ScenarioObject, MetaCallsOfVirtualSlotsGoThroughTheVirtualTable) {
    // RecordingObject notes each call as text in its calls list, so the list shows which versions
    // ran, with what arguments and in what order.
    RecordingObject object(nullptr);
    QMetaObject::invokeMethod(&object, "update", Q_ARG(double, 0.25));
    QMetaObject::invokeMethod(&object, "draw", Q_ARG(bool, true));
    // Gives the entry "draw 0": the call without an argument arrives in the derived class's
    // draw(bool) with the default value false.
    QMetaObject::invokeMethod(&object, "draw");
    // The parentheses around the list below are needed because Q_ARG is a macro and would split
    // its arguments at the comma between "1" and "2".
    QMetaObject::invokeMethod(&object, "processCommand", Q_ARG(QString, "go"),
                              Q_ARG(QStringList, (QStringList{"1", "2"})));
    EXPECT_EQ(object.calls, (QStringList{"update 0.25", "draw 1", "draw 0", "command go 1|2"}));
}
