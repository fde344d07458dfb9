// Fuzz target: scenario documents read (twice, to reconcile) into a scene with a definition.
#include <QBuffer>

#include "fuzzsupport.h"
#include "scene.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::setUp();
    fuzzsupport::silenceDebugOutput();
    fuzzsupport::writeFile("scene/basicstage.scn",
                           "<scene><scenario_object_type><name>ship</name><command><name>forward"
                           "</name><type>0</type></command></scenario_object_type>"
                           "<command><name>Start simulation</name><type>0</type></command></scene>");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray input = fuzzsupport::bytes(data, size);
    Scene scene;
    scene.readSceneDefinition();
    for (int pass = 0; pass < 2; ++pass) {
        QBuffer buffer(&input);
        buffer.open(QIODevice::ReadOnly);
        scene.readScene(&buffer);
        (void)scene.errorString();
    }
    scene.updateScene(0.5);
    (void)scene.getSelectedScenarioObject();
    return 0;
}
