// Fuzz target: scene definition documents, and scenario documents naming others, read as a
// scene reads its definition file and straight from a buffer.
#include <QBuffer>

#include "fuzzsupport.h"
#include "scene.h"
#include "scenedefinition.h"
#include "scenedefinitionreader.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzsupport::setUp(argc, argv);
    // Documents the seeds name: a valid definition, a document naming itself, a two-step
    // cycle, a chain three deep, one naming the input itself, and one that is not XML.
    fuzzsupport::writeFile("scene/ok.scn",
                           "<scene><scenario_object_type><name>ship</name><command><name>forward"
                           "</name><type>0</type></command></scenario_object_type></scene>");
    fuzzsupport::writeFile("scene/self.xml", "<scenario><scene>scene/self.xml</scene></scenario>");
    fuzzsupport::writeFile("scene/a.xml", "<scenario><scene>scene/b.xml</scene></scenario>");
    fuzzsupport::writeFile("scene/b.xml", "<scenario><scene>scene/a.xml</scene></scenario>");
    fuzzsupport::writeFile("scene/deep1.xml",
                           "<scenario><scene>scene/deep2.xml</scene></scenario>");
    fuzzsupport::writeFile("scene/deep2.xml", "<scenario><scene>scene/ok.scn</scene></scenario>");
    fuzzsupport::writeFile("scene/back.xml",
                           "<scenario><scene>scene/basicstage.scn</scene></scenario>");
    fuzzsupport::writeFile("scene/binary.scn", QByteArray("\x00\xff\xfe<scene>", 10));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::InStage here; // the definition and the documents it names lie there
    const QByteArray input = fuzzsupport::bytes(data, size);
    {
        // The scene's own path: "scene/" + name + ".scn", opened as text; the definition's
        // objects are released with the scene.
        fuzzsupport::writeFile("scene/basicstage.scn", input);
        Scene scene;
        scene.readSceneDefinition();
    }
    {
        QByteArray copy = input;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        SceneDefinition definition;
        SceneDefinitionReader reader(&definition);
        reader.read(&buffer);
        (void)reader.errorString();
        buffer.seek(0);
        (void)SceneDefinitionReader::readScenarioSceneName(&buffer);
    }
    return 0;
}
