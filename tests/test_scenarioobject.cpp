// Tests of scenario objects: the meta-object the host sees, every slot called by name, motion,
// commands and copying.
#include <GL/gl.h>
#include <QBuffer>
#include <QMetaMethod>
#include <QPluginLoader>
#include <QPointer>
#include <array>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>

#include "capture.h"
#include "fixtures.h"
#include "glwindow.h"
#include "scenarioobject.h"
#include "scenarioobjecttype.h"
#include "sceneinterface.h"

namespace {

// A built plug-in's root scene, deleted at the end.
struct LoadedScene {
    QPluginLoader loader;
    SceneInterface* scene = nullptr;
    explicit LoadedScene(const char* name = "basicstage") { scene = loadPluginScene(loader, name); }
    ~LoadedScene() {
        if (scene)
            delete scene->getQObject();
    }
    // A new object of the plug-in's scene, seen as the host sees it: a QObject.
    QObject* create() { return scene->createSceneObject("anything"); }
};

// Meta-calls by name, as the host makes them.
template <typename T> T call(QObject* object, const char* slot, const char* type) {
    T value{};
    EXPECT_TRUE(QMetaObject::invokeMethod(object, slot, QGenericReturnArgument(type, &value)))
        << slot;
    return value;
}

QString idOf(QObject* o) {
    return call<QString>(o, "getScenarioObjectID", "QString");
}
float xOf(QObject* o) {
    return call<float>(o, "getXTranslation", "float");
}
float yOf(QObject* o) {
    return call<float>(o, "getYTranslation", "float");
}
float zOf(QObject* o) {
    return call<float>(o, "getZTranslation", "float");
}
std::array<float, 3> translationOf(QObject* o) {
    return {xOf(o), yOf(o), zOf(o)};
}
ScenarioObject::DISPLAY_STATE stateOf(QObject* o) {
    return call<ScenarioObject::DISPLAY_STATE>(o, "getDisplayState", "DISPLAY_STATE");
}
ScenarioObjectType* typeOf(QObject* o) {
    return call<ScenarioObjectType*>(o, "getScenarioObjectType", "ScenarioObjectType*");
}
QMap<QString, QString>* fieldsOf(QObject* o) {
    return call<QMap<QString, QString>*>(o, "getFieldValueList", "QMap<QString,QString>*");
}

bool setTranslation(QObject* o, float x, float y, float z) {
    return QMetaObject::invokeMethod(o, "setTranslation", Q_ARG(float, x), Q_ARG(float, y),
                                     Q_ARG(float, z));
}
bool setVelocity(QObject* o, float x, float y, float z) {
    return QMetaObject::invokeMethod(o, "setVelocity", Q_ARG(float, x), Q_ARG(float, y),
                                     Q_ARG(float, z));
}
bool update(QObject* o, double delta_time) {
    return QMetaObject::invokeMethod(o, "update", Q_ARG(double, delta_time));
}
bool processCommand(QObject* o, const QString& command, const QStringList& parameters) {
    return QMetaObject::invokeMethod(o, "processCommand", Q_ARG(QString, command),
                                     Q_ARG(QStringList, parameters));
}

// The velocity has no getter: one unit of update time from the origin shows it.
std::array<float, 3> velocityOf(QObject* o) {
    const std::array<float, 3> at = translationOf(o);
    setTranslation(o, 0, 0, 0);
    update(o, 1.0);
    const std::array<float, 3> velocity = translationOf(o);
    setTranslation(o, at[0], at[1], at[2]);
    return velocity;
}

} // namespace

struct SlotCase {
    const char* signature;
    const char* parameterNames;
    const char* returnType;
    bool cloned;
};

TEST(ScenarioObjectMeta, TheHostSeesExactlyTheseSlots) {
    LoadedScene loaded;
    ASSERT_NE(loaded.scene, nullptr);
    QObject* object = loaded.create();
    const QMetaObject* meta = object->metaObject();
    EXPECT_STREQ(meta->className(), "ScenarioObject");
    EXPECT_STREQ(meta->superClass()->className(), "QObject");

    const SlotCase expected[] = {
        {"setScenarioObjectID(QString)", "scenario_object_id", "void", false},
        {"getScenarioObjectID()", "", "QString", false},
        {"setDisplayState(DISPLAY_STATE)", "disyplay_state", "void", false},
        {"getDisplayState()", "", "DISPLAY_STATE", false},
        {"copyScenarioObject(ScenarioObject*)", "copy_scenario_object", "void", false},
        {"setScenarioObjectType(ScenarioObjectType*)", "scenario_object_type", "void", false},
        {"getScenarioObjectType()", "", "ScenarioObjectType*", false},
        {"getFieldValueList()", "", "QMap<QString,QString>*", false},
        {"setTranslation(float,float,float)", "x_translation,y_translation,z_translation", "void",
         false},
        {"getXTranslation()", "", "float", false},
        {"getYTranslation()", "", "float", false},
        {"getZTranslation()", "", "float", false},
        {"setScale(float,float,float)", "x_scale,y_scale,z_scale", "void", false},
        {"setVelocity(float,float,float)", "x_velocity,y_velocity,z_velocity", "void", false},
        {"update(double)", "delta_time", "void", false},
        {"draw(bool)", "picking", "void", false},
        {"draw()", "", "void", true},
        {"processCommand(QString,QStringList)", "command,parameter_list", "void", false},
    };
    ASSERT_EQ(meta->methodCount() - meta->methodOffset(), int(std::size(expected)));
    for (int i = 0; i < int(std::size(expected)); ++i) {
        const QMetaMethod method = meta->method(meta->methodOffset() + i);
        SCOPED_TRACE(expected[i].signature);
        EXPECT_EQ(method.methodSignature(), QByteArray(expected[i].signature));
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
    EXPECT_EQ(object->qt_metacast("Scene"), nullptr);
    EXPECT_EQ(object->parent(), loaded.scene->getQObject());
}

TEST(ScenarioObjectMeta, ANewObjectStartsEmptyAtTheOrigin) {
    LoadedScene loaded;
    ASSERT_NE(loaded.scene, nullptr);
    QObject* object = loaded.create();
    EXPECT_EQ(idOf(object), "");
    EXPECT_EQ(typeOf(object), nullptr);
    EXPECT_EQ(translationOf(object), (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(velocityOf(object), (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(stateOf(object), ScenarioObject::APPEAR);
    ASSERT_NE(fieldsOf(object), nullptr);
    EXPECT_TRUE(fieldsOf(object)->isEmpty());
}

// Every slot called by name on an object of a loaded plug-in.
TEST(ScenarioObjectMeta, EverySlotWorksWhenCalledByName) {
    GLWindow window;
    ASSERT_TRUE(window.makeCurrent());
    LoadedScene loaded;
    ASSERT_NE(loaded.scene, nullptr);
    loaded.scene->initializeScene();
    window.setPerspective();
    QObject* object = loaded.create();
    QObject* other = loaded.create();

    // 0, 1
    ASSERT_TRUE(QMetaObject::invokeMethod(object, "setScenarioObjectID", Q_ARG(QString, "u7")));
    EXPECT_EQ(idOf(object), "u7");
    // 2, 3: the enum travels as its plain value under the name DISPLAY_STATE.
    ScenarioObject::DISPLAY_STATE state = ScenarioObject::HIGHLIGHT;
    ASSERT_TRUE(QMetaObject::invokeMethod(object, "setDisplayState",
                                          QGenericArgument("DISPLAY_STATE", &state)));
    EXPECT_EQ(stateOf(object), ScenarioObject::HIGHLIGHT);
    int plain = 0; // NONE
    ASSERT_TRUE(QMetaObject::invokeMethod(object, "setDisplayState",
                                          QGenericArgument("DISPLAY_STATE", &plain)));
    EXPECT_EQ(stateOf(object), ScenarioObject::NONE);
    // 5, 6
    ScenarioObjectType type;
    ScenarioObjectType* typePointer = &type;
    ASSERT_TRUE(QMetaObject::invokeMethod(object, "setScenarioObjectType",
                                          QGenericArgument("ScenarioObjectType*", &typePointer)));
    EXPECT_EQ(typeOf(object), &type);
    // 7: the object's own list, changed in place.
    QMap<QString, QString>* fields = fieldsOf(object);
    ASSERT_NE(fields, nullptr);
    fields->insert("colour", "red");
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
    ASSERT_TRUE(update(object, 0.5));
    EXPECT_EQ(translationOf(object), (std::array<float, 3>{2.5f, -2, -2}));
    // 15, 16
    ASSERT_TRUE(QMetaObject::invokeMethod(object, "draw", Q_ARG(bool, false)));
    ASSERT_TRUE(QMetaObject::invokeMethod(object, "draw", Q_ARG(bool, true)));
    ASSERT_TRUE(QMetaObject::invokeMethod(object, "draw"));
    // 17
    {
        DebugCapture debug; // the debug line would otherwise reach standard error too
        StreamCapture err(2);
        ASSERT_TRUE(processCommand(object, "forward", {}));
        EXPECT_EQ(err.text(), "Unit::command()\ncommand: forward\n");
    }
    EXPECT_EQ(velocityOf(object), (std::array<float, 3>{0, 0, -10}));
    // 4
    ScenarioObject* source = static_cast<ScenarioObject*>(object);
    ASSERT_TRUE(QMetaObject::invokeMethod(other, "copyScenarioObject",
                                          QGenericArgument("ScenarioObject*", &source)));
    EXPECT_EQ(idOf(other), "u7");
    EXPECT_EQ(typeOf(other), &type);
    EXPECT_EQ(*fieldsOf(other), *fields);
    EXPECT_EQ(translationOf(other), (std::array<float, 3>{0, 0, 0}));
    window.doneCurrent();
}

TEST(ScenarioObjectMeta, DrawWithoutArgumentDrawsAsDrawFalse) {
    GLWindow window(48, 48);
    ASSERT_TRUE(window.makeCurrent());
    LoadedScene loaded;
    ASSERT_NE(loaded.scene, nullptr);
    loaded.scene->initializeScene();
    window.setPerspective();
    QObject* object = loaded.create();
    setTranslation(object, 0.3f, -0.2f, -4);

    auto frame = [&](auto draw) {
        glClearColor(0.1f, 0.2f, 0.3f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        draw();
        glFinish();
        return window.backBuffer();
    };
    const QImage plain =
        frame([&] { QMetaObject::invokeMethod(object, "draw", Q_ARG(bool, false)); });
    const QImage shorter = frame([&] { QMetaObject::invokeMethod(object, "draw"); });
    EXPECT_TRUE(plain == shorter);
    window.doneCurrent();
}

// Motion.

struct MotionCase {
    const char* name;
    std::array<float, 3> start, velocity;
    double delta_time;
    std::array<float, 3> end;
};

class ScenarioObjectMotion : public ::testing::TestWithParam<MotionCase> {};

TEST_P(ScenarioObjectMotion, UpdateMovesByVelocityTimesTime) {
    const MotionCase& c = GetParam();
    LoadedScene loaded;
    ASSERT_NE(loaded.scene, nullptr);
    QObject* object = loaded.create();
    setTranslation(object, c.start[0], c.start[1], c.start[2]);
    setVelocity(object, c.velocity[0], c.velocity[1], c.velocity[2]);
    ASSERT_TRUE(update(object, c.delta_time));
    EXPECT_EQ(translationOf(object), c.end);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScenarioObjectMotion,
    ::testing::Values(MotionCase{"HalfAStep", {0, 0, 0}, {2, 0, -10}, 0.5, {1, 0, -5}},
                      MotionCase{"FromElsewhere", {10, 1, -20}, {2, 0, -10}, 0.5, {11, 1, -25}},
                      MotionCase{"NoTime", {3, 4, 5}, {2, 0, -10}, 0, {3, 4, 5}},
                      MotionCase{"Backwards", {0, 0, 0}, {2, 0, -10}, -0.5, {-1, 0, 5}},
                      MotionCase{"NoVelocity", {3, 4, 5}, {0, 0, 0}, 100, {3, 4, 5}},
                      MotionCase{"BeyondFloatGivesInfinity",
                                 {3e38f, 0, 0},
                                 {3e38f, 0, 0},
                                 1,
                                 {std::numeric_limits<float>::infinity(), 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScenarioObject, MotionLeavesTheFieldTextsOfTheFile) {
    LoadedScene loaded;
    ASSERT_NE(loaded.scene, nullptr);
    QBuffer buffer;
    buffer.setData("<scenario><object object_id=\"a\"><translation>1:2:3</translation>"
                   "<velocity>1:0:0</velocity></object></scenario>");
    buffer.open(QIODevice::ReadOnly);
    ASSERT_TRUE(loaded.scene->readScene(&buffer));
    QObject* object = loaded.scene->getQObject()->children().value(0);
    ASSERT_NE(object, nullptr);
    update(object, 4);
    processCommand(object, "forward", {});
    EXPECT_EQ(translationOf(object), (std::array<float, 3>{5, 2, 3}));
    EXPECT_EQ(fieldsOf(object)->value("translation"), "1:2:3");
    EXPECT_EQ(fieldsOf(object)->value("velocity"), "1:0:0");
}

// Commands.

struct CommandCase {
    const char* name;
    const char* command;
    QStringList parameters;
    bool forward;
    const char* stderrText;
};

class ScenarioObjectCommands : public ::testing::TestWithParam<CommandCase> {};

TEST_P(ScenarioObjectCommands, TwoLinesOnStandardErrorAndOnlyForwardActs) {
    const CommandCase& c = GetParam();
    LoadedScene loaded;
    ASSERT_NE(loaded.scene, nullptr);
    QObject* object = loaded.create();
    QMetaObject::invokeMethod(object, "setScenarioObjectID", Q_ARG(QString, "u1"));
    setVelocity(object, 1, 2, 3);
    DebugCapture debug;
    std::string written;
    {
        StreamCapture err(2);
        ASSERT_TRUE(processCommand(object, c.command, c.parameters));
        written = err.text();
    }
    EXPECT_EQ(written, c.stderrText);
    EXPECT_EQ(velocityOf(object),
              c.forward ? (std::array<float, 3>{0, 0, -10}) : (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(debug.lines(), c.forward ? QStringList{"forward: unit_id = u1"} : QStringList{});
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScenarioObjectCommands,
    ::testing::Values(
        CommandCase{"Forward", "forward", {"0"}, true, "Unit::command()\ncommand: forward\n"},
        CommandCase{
            "ForwardWithoutParameters", "forward", {}, true, "Unit::command()\ncommand: forward\n"},
        CommandCase{"ForwardWithAnyParameters",
                    "forward",
                    {"1", "", "x:y"},
                    true,
                    "Unit::command()\ncommand: forward\n"},
        CommandCase{"CaseMatters", "Forward", {"0"}, false, "Unit::command()\ncommand: Forward\n"},
        CommandCase{
            "NoSpacesAround", " forward", {}, false, "Unit::command()\ncommand:  forward\n"},
        CommandCase{
            "Other", "Hold position", {"0"}, false, "Unit::command()\ncommand: Hold position\n"},
        CommandCase{"Empty", "", {}, false, "Unit::command()\ncommand: \n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Copying.

TEST(ScenarioObject, CopyTakesIdentifierTypeAndExactlyTheOtherFields) {
    LoadedScene loaded;
    ASSERT_NE(loaded.scene, nullptr);
    QObject* from = loaded.create();
    QObject* to = loaded.create();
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
    setVelocity(to, 4, 5, 6);
    ScenarioObject::DISPLAY_STATE state = ScenarioObject::SELECT;
    QMetaObject::invokeMethod(to, "setDisplayState", QGenericArgument("DISPLAY_STATE", &state));

    ScenarioObject* source = static_cast<ScenarioObject*>(from);
    ASSERT_TRUE(QMetaObject::invokeMethod(to, "copyScenarioObject",
                                          QGenericArgument("ScenarioObject*", &source)));
    EXPECT_EQ(idOf(to), "src");
    EXPECT_EQ(typeOf(to), &type);
    EXPECT_EQ(*fieldsOf(to), (QMap<QString, QString>{{"a", "1"}}));
    EXPECT_NE(fieldsOf(to), fieldsOf(from)) << "a copy, not the other object's list";
    EXPECT_EQ(translationOf(to), (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(velocityOf(to), (std::array<float, 3>{4, 5, 6}));
    EXPECT_EQ(stateOf(to), ScenarioObject::SELECT);
}

TEST(ScenarioObject, CopyFromNothingOrFromItselfChangesNothing) {
    LoadedScene loaded;
    ASSERT_NE(loaded.scene, nullptr);
    QObject* object = loaded.create();
    QMetaObject::invokeMethod(object, "setScenarioObjectID", Q_ARG(QString, "me"));
    fieldsOf(object)->insert("a", "1");
    for (ScenarioObject* source :
         {static_cast<ScenarioObject*>(nullptr), static_cast<ScenarioObject*>(object)}) {
        ASSERT_TRUE(QMetaObject::invokeMethod(object, "copyScenarioObject",
                                              QGenericArgument("ScenarioObject*", &source)));
        EXPECT_EQ(idOf(object), "me");
        EXPECT_EQ(*fieldsOf(object), (QMap<QString, QString>{{"a", "1"}}));
    }
}

// Meta-calls of the virtual slots reach a derived class's own versions.

namespace {
class RecordingObject : public ScenarioObject {
  public:
    using ScenarioObject::ScenarioObject;
    QStringList calls;
    void update(double delta_time) override { calls << QString("update %1").arg(delta_time); }
    void draw(bool picking) override { calls << QString("draw %1").arg(picking); }
    void processCommand(QString command, QStringList parameter_list) override {
        calls << QString("command %1 %2").arg(command, parameter_list.join('|'));
    }
};
} // namespace

TEST(ScenarioObject, MetaCallsOfVirtualSlotsGoThroughTheVirtualTable) {
    RecordingObject object(nullptr);
    QMetaObject::invokeMethod(&object, "update", Q_ARG(double, 0.25));
    QMetaObject::invokeMethod(&object, "draw", Q_ARG(bool, true));
    QMetaObject::invokeMethod(&object, "draw");
    QMetaObject::invokeMethod(&object, "processCommand", Q_ARG(QString, "go"),
                              Q_ARG(QStringList, (QStringList{"1", "2"})));
    EXPECT_EQ(object.calls, (QStringList{"update 0.25", "draw 1", "draw 0", "command go 1|2"}));
}
