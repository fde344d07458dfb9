// InputLog: a scene that writes down the input and the viewer's moves that the host gives it.
#ifndef INPUTLOG_H
#define INPUTLOG_H

#include <QKeySequence>
#include <QString>
#include <QStringList>

#include "sceneinterface.h"

// Turns the modifier, key, button and view calls it receives into lines of text, appended to one
// list in the order of the calls. A test drives the host's input code, then compares what take
// returns, which also empties the list for the next step. The remaining overrides leave no line:
// they do nothing or return fixed answers, so wand positions, for example, do not show in the log.
class InputLog : public SceneInterface {
  public:
    QStringList calls;
    // The calls since the last take.
    QStringList take() {
        // The copy keeps its lines when calls is cleared, because Qt's containers detach on
        // change.
        QStringList taken = calls;
        calls.clear();
        return taken;
    }

    QString getName() override { return "log"; }
    QObject* getQObject() override { return nullptr; }
    void readSceneDefinition() override {}
    bool readScene(QIODevice*) override { return true; }
    QString errorString() const override { return {}; }
    ScenarioObject* createSceneObject(QString) override { return nullptr; }
    void initializeScene() override {}
    void drawScene() override {}
    void setSimulationMode(bool) override {}
    void setKeyboardModifiers(Qt::KeyboardModifiers modifiers) override {
        // Written in base 16 without a prefix: Qt::ShiftModifier alone gives "modifiers 2000000".
        calls << QStringLiteral("modifiers %1").arg(int(modifiers), 0, 16);
    }
    void setKeyState(Qt::Key key, bool state) override {
        // QKeySequence supplies the key's readable name, so pressing Qt::Key_A is logged as "key A
        // down".
        calls
            << QStringLiteral("key %1 %2").arg(QKeySequence(key).toString(), state ? "down" : "up");
    }
    void setButtonState(QString button, bool state) override {
        calls << QStringLiteral("%1 %2").arg(button, state ? "down" : "up");
    }
    void updateScene(double) override {}
    // Adding zero writes -0 as 0.
    void moveViewPosition(float x, float y, float z) override {
        calls << QStringLiteral("move %1 %2 %3").arg(x + 0.0f).arg(y + 0.0f).arg(z + 0.0f);
    }
    void rotateViewDirection(float x, float y, float z) override {
        calls << QStringLiteral("turn %1 %2 %3").arg(x + 0.0f).arg(y + 0.0f).arg(z + 0.0f);
    }
    void setWandPosition(float, float, float) override {}
    void updatePointedScenarioObject() override {}
    ScenarioObject* getSelectedScenarioObject() override { return nullptr; }
    void processCommand(QString) override {}
};

#endif
