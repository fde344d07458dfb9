// Benchmarks of reading scenarios and definitions, against a plain stream-reader pass.
#include <QBuffer>
#include <QFile>
#include <QLoggingCategory>
#include <QXmlStreamReader>
#include <memory>

#include "benchdata.h"
#include "figures.h"
#include "scene.h"
#include "scenedefinition.h"
#include "scenedefinitionreader.h"

namespace {

int scenarioCount() {
    return figures::shortMode() ? 1000 : 100000;
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Reads every attribute and text that the scene's readers look at, and nothing more.
void plainPass(const QByteArray& bytes, benchmark::State& state) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QXmlStreamReader reader(&buffer);
    qint64 sum = 0;
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (reader.name() == QLatin1String("object")) {
                const QXmlStreamAttributes attributes = reader.attributes();
                sum +=
                    attributes.value("object_id").size() + attributes.value("object_type").size();
            } else if (depth > 1 && reader.name() != QLatin1String("scenario_object_type") &&
                       reader.name() != QLatin1String("property") &&
                       reader.name() != QLatin1String("command") &&
                       reader.name() != QLatin1String("env_factor")) {
                sum += reader.readElementText().size();
                --depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    benchmark::DoNotOptimize(sum);
    if (reader.hasError())
        state.SkipWithError("baseline pass failed");
}

void discardMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

// Switches the scene's debug output on, into a handler that drops it, for one benchmark.
class DebugOutputOn {
  public:
    DebugOutputOn() {
        previous = qInstallMessageHandler(discardMessages);
        QLoggingCategory::setFilterRules("stageview.*.debug=true");
    }
    ~DebugOutputOn() {
        QLoggingCategory::setFilterRules("stageview.*.debug=false");
        qInstallMessageHandler(previous);
    }

  private:
    QtMessageHandler previous;
};

void readInto(Scene& scene, const QString& path, benchmark::State& state) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    if (!scene.readScene(&file))
        state.SkipWithError("readScene failed");
}

void BM_ScenarioPlainPass(benchmark::State& state) {
    const QByteArray bytes = fileBytes(benchdata::scenarioFile(scenarioCount()));
    for (auto _ : state) {
        // Reading from the file as the scene does, so both sides pay for the same I/O.
        QFile file(benchdata::scenarioFile(scenarioCount()));
        file.open(QIODevice::ReadOnly);
        plainPass(file.readAll(), state);
    }
}

void scenarioFirstRead(benchmark::State& state, bool debug) {
    benchdata::definitionFile(10, 2, 1);
    const QString path = benchdata::scenarioFile(scenarioCount());
    std::unique_ptr<DebugOutputOn> output(debug ? new DebugOutputOn : nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        scene->readSceneDefinition();
        state.ResumeTiming();
        readInto(*scene, path, state);
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
}

void scenarioReread(benchmark::State& state, bool debug) {
    benchdata::definitionFile(10, 2, 1);
    const QString path = benchdata::scenarioFile(scenarioCount());
    Scene scene;
    scene.readSceneDefinition();
    readInto(scene, path, state);
    std::unique_ptr<DebugOutputOn> output(debug ? new DebugOutputOn : nullptr);
    for (auto _ : state)
        readInto(scene, path, state);
}

void BM_ScenarioFirstRead(benchmark::State& state) {
    scenarioFirstRead(state, false);
}
void BM_ScenarioFirstReadDebug(benchmark::State& state) {
    scenarioFirstRead(state, true);
}
void BM_ScenarioReread(benchmark::State& state) {
    scenarioReread(state, false);
}
void BM_ScenarioRereadDebug(benchmark::State& state) {
    scenarioReread(state, true);
}

int definitionTypes() {
    return figures::shortMode() ? 20 : 1000;
}

void BM_DefinitionPlainPass(benchmark::State& state) {
    const QString path = benchdata::definitionFile(definitionTypes(), 10, 5);
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly | QIODevice::Text);
        plainPass(file.readAll(), state);
    }
}

void BM_DefinitionRead(benchmark::State& state) {
    const QString path = benchdata::definitionFile(definitionTypes(), 10, 5);
    for (auto _ : state) {
        SceneDefinition definition;
        QFile file(path);
        file.open(QIODevice::ReadOnly | QIODevice::Text);
        SceneDefinitionReader reader(&definition);
        if (!reader.read(&file))
            state.SkipWithError("definition read failed");
    }
}

} // namespace

BENCHMARK(BM_ScenarioPlainPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScenarioFirstRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScenarioReread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScenarioFirstReadDebug)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScenarioRereadDebug)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DefinitionPlainPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DefinitionRead)->Unit(benchmark::kMillisecond);

static const int registered =
    figures::add({"scenario first read (debug off) / plain pass", "BM_ScenarioFirstRead",
                  "BM_ScenarioPlainPass", 1.5}) +
    figures::add({"scenario re-read (debug off) / plain pass", "BM_ScenarioReread",
                  "BM_ScenarioPlainPass", 1.5}) +
    figures::add({"scenario first read (debug on) / plain pass", "BM_ScenarioFirstReadDebug",
                  "BM_ScenarioPlainPass", 0}) +
    figures::add({"scenario re-read (debug on) / plain pass", "BM_ScenarioRereadDebug",
                  "BM_ScenarioPlainPass", 0}) +
    figures::add(
        {"definition read / plain pass", "BM_DefinitionRead", "BM_DefinitionPlainPass", 1.5});
