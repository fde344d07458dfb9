// Tests of the three built plug-ins through QPluginLoader: metadata, cast, root object.
#include <QJsonObject>
#include <QMetaMethod>
#include <QPluginLoader>
#include <QPointer>
#include <gtest/gtest.h>

#include "casename.h"
#include "fixtures.h"
#include "sceneinterface.h"

struct PluginCase {
    const char* name; // of the plug-in
    const char* className;
};

class Plugins : public ::testing::TestWithParam<PluginCase> {};

TEST_P(Plugins, MetadataNamesTheInterfaceAndClass) {
    // The metadata is embedded in the plug-in file and can be read before instance() is called, so
    // no root object is needed for these checks.
    QPluginLoader loader(pluginPath(GetParam().name));
    const QJsonObject meta = loader.metaData();
    ASSERT_FALSE(meta.isEmpty()) << qPrintable(loader.errorString());
    EXPECT_EQ(meta.value("IID").toString(), QString(SceneInterface_iid));
    EXPECT_EQ(meta.value("className").toString(), QString(GetParam().className));
}

TEST_P(Plugins, RootObjectCastsAndAnswersItsName) {
    QPluginLoader loader(pluginPath(GetParam().name));
    QObject* root = loader.instance();
    ASSERT_NE(root, nullptr) << qPrintable(loader.errorString());
    SceneInterface* scene = qobject_cast<SceneInterface*>(root);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getName(), QString(GetParam().name));
    EXPECT_EQ(scene->getQObject(), root);
    // The meta-cast answers the class name, "Scene", the interface name and identifier.
    EXPECT_EQ(root->qt_metacast(GetParam().className), root);
    EXPECT_EQ(root->qt_metacast("Scene"), root);
    // The interface is a separate base of the root object, so the meta-cast must answer the
    // address of that base, which can differ from the object's own address. Converting scene to an
    // untyped pointer compares exactly that address.
    EXPECT_EQ(root->qt_metacast("SceneInterface"), static_cast<void*>(scene));
    EXPECT_EQ(root->qt_metacast(SceneInterface_iid), static_cast<void*>(scene));
    EXPECT_EQ(root->qt_metacast(nullptr), nullptr);
    EXPECT_EQ(root->qt_metacast("QObject"), root);
    EXPECT_EQ(root->qt_metacast("NoSuchClass"), nullptr);
    EXPECT_STREQ(root->metaObject()->className(), GetParam().className);
    EXPECT_STREQ(root->metaObject()->superClass()->className(), "Scene");
}

TEST_P(Plugins, SameRootUntilDeletedThenAFreshOne) {
    QPluginLoader loader(pluginPath(GetParam().name));
    QObject* first = loader.instance();
    ASSERT_NE(first, nullptr);
    // The loader creates a new root only when the previous one has been deleted, so a repeated
    // call must return the same pointer.
    EXPECT_EQ(loader.instance(), first);

    SceneInterface* scene = qobject_cast<SceneInterface*>(first);
    scene->moveViewPosition(5, 0, 0);
    // If deleting the root did not lead to a new one, this object would turn up again in the child
    // list of the second root.
    scene->createSceneObject("anything");
    // The host sees scenario objects only through their meta-object, never by C++ type.
    QPointer<QObject> child = first->children().isEmpty() ? nullptr : first->children().last();
    // New children are appended, so the last one is the object just created. The empty list is
    // handled first because last() needs at least one element.
    ASSERT_FALSE(child.isNull());
    EXPECT_STREQ(child->metaObject()->className(), "ScenarioObject");
    delete first;
    EXPECT_TRUE(child.isNull()) << "objects die with their scene";

    QObject* second = loader.instance();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(loader.instance(), second);
    EXPECT_TRUE(second->children().isEmpty());
    SceneInterface* fresh = qobject_cast<SceneInterface*>(second);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->getSelectedScenarioObject(), nullptr);
    // A root component is not deleted when its QPluginLoader goes out of scope, so the test
    // deletes it.
    delete second;
}

// clang-format off
const PluginCase pluginCases[] = {
    {"basicstage",  "BasicStage"},
    {"motionstage", "MotionStage"},
    {"earthstage",  "EarthStage"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(AllStages, Plugins, ::testing::ValuesIn(pluginCases), CaseName());

// Scene is reached through the superclass link of a loaded stage, so the checks apply to the
// meta-object inside the plug-in, as a host would find it.
TEST(PluginsScene, SceneMetaObjectHasExactlyTheSelectionSignal) {
    QPluginLoader loader(pluginPath("basicstage"));
    QObject* root = loader.instance();
    ASSERT_NE(root, nullptr);
    const QMetaObject* scene = root->metaObject()->superClass();
    ASSERT_STREQ(scene->className(), "Scene");
    // methodCount() includes inherited methods and methodOffset() says how many those are, so the
    // difference is what Scene itself declares. The property, enumerator and class info counts
    // below work the same way.
    EXPECT_EQ(scene->methodCount() - scene->methodOffset(), 1);
    const QMetaMethod signal = scene->method(scene->methodOffset());
    EXPECT_EQ(signal.methodSignature(), QByteArray("sceneSelectionChanged()"));
    EXPECT_EQ(signal.methodType(), QMetaMethod::Signal);
    EXPECT_EQ(scene->propertyCount() - scene->propertyOffset(), 0);
    EXPECT_EQ(scene->enumeratorCount() - scene->enumeratorOffset(), 0);
    EXPECT_EQ(scene->classInfoCount() - scene->classInfoOffset(), 0);
    // The stage classes add no methods of their own.
    const QMetaObject* stage = root->metaObject();
    EXPECT_EQ(stage->methodCount(), scene->methodCount());
    delete root;
}
