// Fuzz target: command strings, one per line, processed by a scene whose definition and
// scenario were read from files; a line "#menu N" instead opens the menu with entry N pointed
// and releases "button3", so that the menu builds and issues its own command string.
#include <QBuffer>
#include <QList>

#include "fuzzsupport.h"
#include "scenarioobject.h"
#include "scene.h"

namespace {

class CommandScene : public Scene {
  public:
    // Goes through the menu in three clicks, each followed by an update: button3 selects what is
    // pointed at, button1 opens the menu, button3 chooses the entry. With selectFirst false or no
    // objects, the pointer is null and the first click points at nothing.
    void choose(int entry, bool selectFirst) {
        pointedScenarioObject =
            selectFirst && !scenarioObjectList.isEmpty() ? scenarioObjectList.first() : nullptr;
        setButtonState("button3", true);
        setButtonState("button3", false);
        updateScene(0.1);
        setButtonState("button1", true);
        setButtonState("button1", false);
        updateScene(0.1);
        // Set only once the menu is open, just before the click that uses it. The entry is not
        // range-checked here, so negative and too large numbers reach the scene.
        pointedCommandNum = entry;
        setButtonState("button3", true);
        setButtonState("button3", false);
        updateScene(0.1);
    }
};

// Made once and kept for all inputs, so what one input changes is still there for the next.
CommandScene* scene = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzsupport::setUp(argc, argv);
    fuzzsupport::writeFile(
        "scene/basicstage.scn",
        "<scene><scenario_object_type><name>ship</name><command><name>forward</name><type>0"
        "</type></command><command><name>fire:p2</name><type>0</type></command><command><name>"
        "goto</name><type>1</type></command></scenario_object_type><command><name>Start "
        "simulation</name><type>0</type></command><command><name>Stop simulation</name><type>0"
        "</type></command></scene>");
    fuzzsupport::InStage here;
    scene = new CommandScene;
    scene->readSceneDefinition();
    // Awkward ids on purpose: one empty, one with the colon that separates the fields of a command
    // string, and a type the definition does not declare.
    QByteArray scenario("<scenario><object object_id=\"p1\" object_type=\"ship\"/><object "
                        "object_id=\"p2\" object_type=\"ship\"/><object object_id=\"\" "
                        "object_type=\"ship\"/><object object_id=\"a:b\" object_type=\"none\"/>"
                        "</scenario>");
    QBuffer buffer(&scenario);
    buffer.open(QIODevice::ReadOnly);
    scene->readScene(&buffer);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::InStage here;
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    // Empty parts are kept, so empty input still processes one empty command.
    const QStringList lines = input.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("#menu "))) {
            const QStringList words = line.split(QLatin1Char(' '));
            // "#menu 1 object" gives entry 1 with the first object; "#menu x" gives entry 0
            // without one, as toInt() returns 0 on failure.
            scene->choose(words.value(1).toInt(), words.value(2) == QLatin1String("object"));
        } else {
            scene->processCommand(line);
        }
    }
    scene->updateScene(0.01);
    return 0;
}
