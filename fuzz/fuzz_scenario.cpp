// Fuzz target: scenario documents read into a scene with a definition, then read again (the
// part after the first NUL byte, or the same document) to reconcile, with a selection and
// the menu in between and updates after.
#include <QBuffer>

#include "demlayout.h"
#include "fuzzsupport.h"
#include "scenarioobject.h"
#include "scene.h"

namespace {

// Opens the scene's pointing state so that an object can be pointed at without a pick pass.
class FuzzScene : public Scene {
  public:
    void pointAtFirst() {
        pointedScenarioObject = scenarioObjectList.isEmpty() ? nullptr : scenarioObjectList.first();
    }
    void pointAtEntry(int entry) { pointedCommandNum = entry; }
    void release(const char* button) {
        setButtonState(button, true);
        setButtonState(button, false);
    }
};

// A height map of five profiles of unequal lengths, for scenarios whose "terrain" names it.
QByteArray smallDem() {
    using namespace demlayout;
    QByteArray out;
    auto put = [](QByteArray& record, Field field, const QByteArray& text) {
        record.replace(field.offset, field.width, text.rightJustified(field.width, ' ', true));
    };
    QByteArray header(RECORD_LENGTH, ' ');
    put(header, ELEVATION_UNIT, "2");
    put(header, X_RESOLUTION, "3.000000D+01");
    put(header, Y_RESOLUTION, "3.000000D+01");
    put(header, PROFILE_COUNT, "5");
    out += header;
    for (int i = 0; i < 5; ++i) {
        QByteArray record(RECORD_LENGTH, ' ');
        const int count = 4 + i;
        put(record, PROFILE_COLUMN, QByteArray::number(i + 1));
        put(record, SAMPLE_COUNT, QByteArray::number(count));
        for (int j = 0; j < count; ++j)
            put(record, {FIRST_SAMPLE + SAMPLE_WIDTH * j, SAMPLE_WIDTH},
                QByteArray::number(10 * i + j - 3));
        out += record;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzsupport::setUp(argc, argv);
    fuzzsupport::writeFile(
        "scene/basicstage.scn",
        "<scene><scenario_object_type><name>ship</name><command><name>forward"
        "</name><type>0</type></command><command><name>goto</name><type>1</type></command>"
        "</scenario_object_type><scenario_object_type><name>boat</name></scenario_object_type>"
        "<command><name>Start simulation</name><type>0</type></command></scene>");
    fuzzsupport::writeFile("harbour.dem", smallDem());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::InStage here; // the definition and the terrain lie there
    const QByteArray input = fuzzsupport::bytes(data, size);
    const int nul = input.indexOf('\0');
    QByteArray first = nul < 0 ? input : input.left(nul);
    QByteArray second = nul < 0 ? input : input.mid(nul + 1);

    FuzzScene scene;
    scene.readSceneDefinition();
    auto read = [&scene](QByteArray* document) {
        QBuffer buffer(document);
        buffer.open(QIODevice::ReadOnly);
        scene.readScene(&buffer);
        (void)scene.errorString();
    };
    read(&first);
    // Select the first object, open its menu and choose its first entry.
    scene.pointAtFirst();
    scene.release("button3");
    scene.updateScene(0.5);
    scene.release("button1");
    scene.updateScene(0.5);
    scene.pointAtEntry(0);
    scene.release("button3");
    scene.updateScene(0.5);
    // The second reading may destroy the selected object; the menu then opens over it.
    read(&second);
    scene.processCommand("scene:Start simulation::0");
    scene.release("button1");
    scene.updateScene(0.5);
    scene.pointAtEntry(1);
    scene.release("button3");
    scene.updateScene(0.5);
    scene.updateScene(1e30);
    (void)scene.getSelectedScenarioObject();
    return 0;
}
