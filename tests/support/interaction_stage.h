// A loaded basicstage plug-in in a real OpenGL context, with a small definition and scenario,
// driven frame by frame as a host drives it; objects are reached through their Qt slots.
#ifndef INTERACTION_STAGE_H
#define INTERACTION_STAGE_H

#include <GL/gl.h>
#include <QBuffer>
#include <QByteArray>
#include <QMetaObject>
#include <QObject>
#include <QPluginLoader>
#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "capture.h"
#include "fixtures.h"
#include "glwindow.h"
#include "hostcalls.h"
#include "loadedscene.h"
#include "sceneinterface.h"

namespace interaction {

// Types: "vehicle" with forward (no parameter), "Move to" (location) and "Escort" (target);
// "marker" with three plain entries; "post" with one. Scene commands start and stop.
inline const char* definition() {
    return R"(<?xml version="1.0"?>
<scene>
  <title>interaction</title>
  <scenario_object_type>
    <name>vehicle</name>
    <command><name>forward</name><type>0</type></command>
    <command><name>Move to</name><type>1</type></command>
    <command><name>Escort</name><type>2</type></command>
  </scenario_object_type>
  <scenario_object_type>
    <name>marker</name>
    <command><name>one</name><type>0</type></command>
    <command><name>two</name><type>0</type></command>
    <command><name>three</name><type>0</type></command>
  </scenario_object_type>
  <scenario_object_type>
    <name>post</name>
    <command><name>only</name><type>0</type></command>
  </scenario_object_type>
  <command><name>Start simulation</name><type>0</type></command>
  <command><name>Stop simulation</name><type>0</type></command>
</scene>
)";
}

struct ObjectSpec {
    const char* id;
    const char* type;
    float x, y, z;
    float size;
};

inline QByteArray scenario(const std::vector<ObjectSpec>& objects) {
    QByteArray xml = "<?xml version=\"1.0\"?>\n<scenario>\n";
    for (const ObjectSpec& o : objects) {
        xml += QStringLiteral("<object object_id=\"%1\" object_type=\"%2\">"
                              "<translation>%3:%4:%5</translation>"
                              "<scale>%6:%6:%6</scale></object>\n")
                   .arg(o.id, o.type)
                   .arg(o.x)
                   .arg(o.y)
                   .arg(o.z)
                   .arg(o.size)
                   .toUtf8();
    }
    return xml + "</scenario>\n";
}

class Stage {
  public:
    explicit Stage(int width = 160, int height = 120, int samples = 0)
        : window(width, height, nullptr, samples) {
        stageDir.write("scene/basicstage.scn", definition());
        ok = window.makeCurrent();
        window.setPerspective(45.0, 0.1, 1000.0);
        ok = loaded.load("basicstage") && ok;
        scene = loaded.scene;
        if (!ok)
            return;
        scene->readSceneDefinition();
        scene->initializeScene();
    }
    // The scene goes with its context current.
    ~Stage() { window.makeCurrent(); }

    bool read(const std::vector<ObjectSpec>& objects) {
        return readScenario(*scene, scenario(objects));
    }

    // One host frame: pick pass, update, drawing.
    void frame(double delta_time = 0.0) {
        window.makeCurrent();
        window.setPerspective(45.0, 0.1, 1000.0);
        scene->updatePointedScenarioObject();
        scene->updateScene(delta_time);
        scene->drawScene();
    }

    void click(const char* button) {
        scene->setButtonState(button, true);
        scene->setButtonState(button, false);
    }

    // Puts the wand at (x, y, z) in eye coordinates, clicks the button and runs a frame.
    void pointAndClick(float x, float y, float z, const char* button = "button3") {
        scene->setWandPosition(x, y, z);
        click(button);
        frame();
    }

    // The scene's object with the identifier.
    QObject* object(const QString& id) { return loaded.object(id); }

    int displayState(const QString& id) {
        QObject* o = object(id);
        return o ? int(hostcall::stateOf(o)) : -1;
    }

    float z(const QString& id) { return hostcall::zOf(object(id)); }

    QObject* selected() {
        ScenarioObject* s = scene->getSelectedScenarioObject();
        // QObject is the first base of ScenarioObject: the pointers are the same.
        return reinterpret_cast<QObject*>(s);
    }

    StageDir stageDir;
    GLWindow window;
    LoadedScene loaded;
    SceneInterface* scene = nullptr;
    bool ok = false;
};

// A test with a loaded stage of the default size; the scene's debug lines from then on are
// captured.
class StageTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(stage.ok); }

    Stage stage;
    DebugCapture debug;
};

// Display states as the object's slot reports them.
enum { NONE = 0, APPEAR = 1, HIGHLIGHT = 2, SELECT = 3 };

} // namespace interaction

#endif
