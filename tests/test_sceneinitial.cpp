// Tests of a new Scene's initial state through the interface.
#include <gtest/gtest.h>

#include "capture.h"
#include "scene.h"

TEST(SceneInitial, ConstructionPrintsItsDebugLine) {
    // Must exist before the scene, because the line is printed during construction.
    DebugCapture debug;
    Scene scene;
    EXPECT_EQ(debug.lines(), QStringList{"Scene::Scene()"});
}

TEST(SceneInitial, NothingSelectedAndNoError) {
    Scene scene;
    SceneInterface* interface = &scene;
    EXPECT_EQ(interface->getName(), "basicstage");
    EXPECT_EQ(interface->getQObject(), &scene);
    EXPECT_EQ(interface->getSelectedScenarioObject(), nullptr);
    // The error text is a message followed by its position; with no message, only the line break
    // and the zero position remain.
    EXPECT_EQ(interface->errorString(), "\nLine 0, column 0");
}

// Mostly passes by reaching its end.
TEST(SceneInitial, OperationsWithoutContextOrDefinitionDoNotCrash) {
    Scene scene;
    SceneInterface* interface = &scene;
    interface->setSimulationMode(true);
    interface->setKeyboardModifiers(Qt::ShiftModifier);
    interface->setKeyState(Qt::Key_Up, true);
    interface->setButtonState("button1", true);
    interface->setButtonState("button1", false);
    interface->setWandPosition(0, 0, -1);
    interface->updateScene(0.1);
    interface->moveViewPosition(1, 2, 3);
    interface->rotateViewDirection(1, 2, 3);
    // Three shapes of command: empty, a word without a colon, and one for a scenario object while
    // none is selected.
    interface->processCommand("");
    interface->processCommand("scene");
    interface->processCommand("scenario_object:forward");
    EXPECT_EQ(interface->getSelectedScenarioObject(), nullptr);
}
