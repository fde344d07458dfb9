// Fuzz target: scene definition documents, and scenario documents naming others.
#include <QBuffer>

#include "fuzzsupport.h"
#include "scenedefinition.h"
#include "scenedefinitionreader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::setUp();
    fuzzsupport::silenceDebugOutput();
    fuzzsupport::writeFile("scene/ok.scn",
                           "<scene><scenario_object_type><name>ship</name><command><name>forward"
                           "</name><type>0</type></command></scenario_object_type></scene>");
    fuzzsupport::writeFile("scene/self.xml", "<scenario><scene>scene/self.xml</scene></scenario>");
    fuzzsupport::writeFile("scene/a.xml", "<scenario><scene>scene/b.xml</scene></scenario>");
    fuzzsupport::writeFile("scene/b.xml", "<scenario><scene>scene/a.xml</scene></scenario>");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray input = fuzzsupport::bytes(data, size);
    QBuffer buffer(&input);
    buffer.open(QIODevice::ReadOnly);
    SceneDefinition definition;
    SceneDefinitionReader reader(&definition);
    reader.read(&buffer);
    (void)reader.errorString();
    buffer.seek(0);
    (void)SceneDefinitionReader::readScenarioSceneName(&buffer);
    return 0;
}
