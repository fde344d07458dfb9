// Fuzz target: command strings processed by a scene with objects.
#include "fuzzsupport.h"
#include "scenarioobject.h"
#include "scene.h"

namespace {
// Gives the target a few objects without reading a scenario.
class CommandScene : public Scene {
public:
    CommandScene() {
        for (const char* id : {"p1", "p2", "", "a:b"}) {
            ScenarioObject* object = createSceneObject("ship");
            object->setScenarioObjectID(id);
            scenarioObjectList.insert(id, object);
        }
    }
};
CommandScene* scene = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::setUp();
    fuzzsupport::silenceDebugOutput();
    scene = new CommandScene;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    scene->processCommand(QString::fromUtf8(reinterpret_cast<const char*>(data), int(size)));
    scene->updateScene(0.01);
    return 0;
}
