// Benchmarks of reading scenarios and definitions, against a plain stream-reader pass.
#include <QBuffer>
#include <QFile>
#include <QLoggingCategory>
#include <QXmlStreamReader>
#include <array>
#include <memory>
#include <vector>

#include "benchdata.h"
#include "figures.h"
#include "paired.h"
#include "scenarioobject.h"
#include "scene.h"
#include "scenedefinition.h"
#include "scenedefinitionreader.h"

namespace {

// Times the scene's reading of scenario and definition XML against plainPass, a bare
// QXmlStreamReader walk over the same bytes, so that the ratio shows what the scene adds to
// parsing. The paired benchmarks hand paired::run two callables, the measured read first and the
// plain pass second, each returning its own seconds. Both sides open and load the file inside the
// timed part. The debug variants differ only in holding a DebugOutputOn while the pairs run.
// BM_ScenarioSize stands apart: it has no baseline, uses the library's own timer and is registered
// in chart mode alone.
int scenarioCount() {
    return figures::shortMode() ? 1000 : 100000;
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
            // Depth counts the open elements, the root being 1. In scenario, object, translation
            // it goes 1, 2, 3, and reading translation's text brings it back to 2.
            ++depth;
            if (reader.name() == QLatin1String("object")) {
                const QXmlStreamAttributes attributes = reader.attributes();
                sum +=
                    attributes.value("object_id").size() + attributes.value("object_type").size();
            } else if (depth > 1 && reader.name() != QLatin1String("scenario_object_type") &&
                       reader.name() != QLatin1String("property") &&
                       reader.name() != QLatin1String("command") &&
                       reader.name() != QLatin1String("env_factor")) {
                // readElementText fails on a child element, so every element below the root that
                // holds others must be named in the conditions above. A new container in the files
                // needs its name there too.
                sum += reader.readElementText().size();
                // readElementText has already consumed the end tag, so the EndElement branch will
                // not see it and the depth is lowered here.
                --depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    // Without a use of the sum the compiler could drop the work that feeds it.
    benchmark::DoNotOptimize(sum);
    // atEnd is also true after a parse error, so malformed input leaves the loop early and is told
    // apart only here.
    if (reader.hasError())
        state.SkipWithError("baseline pass failed");
}

void discardMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

// Switches the scene's debug output on, into a handler that drops it, for one benchmark.
class DebugOutputOn {
  public:
    DebugOutputOn() {
        // The handler goes in before the category is switched on, and the destructor undoes the
        // two in reverse, so that no message let through by this rule reaches the previous
        // handler.
        previous = qInstallMessageHandler(discardMessages);
        QLoggingCategory::setFilterRules("default.debug=true");
    }
    ~DebugOutputOn() {
        // Only the handler is put back as it was; the filter rules are replaced by one that turns
        // the category off.
        QLoggingCategory::setFilterRules("default.debug=false");
        qInstallMessageHandler(previous);
    }

  private:
    QtMessageHandler previous;
};

// A failed read marks the benchmark as skipped but returns normally, so the caller still finishes
// its timing and clean-up.
void readInto(Scene& scene, const QString& path, benchmark::State& state) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    if (!scene.readScene(&file))
        state.SkipWithError("readScene failed");
}

// The baseline of the scenario figures: the plain pass, reading the file as the scene does,
// so that both sides pay for the same I/O.
double plainScenarioPass(const QString& path, benchmark::State& state) {
    return paired::seconds([&] {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        plainPass(file.readAll(), state);
    });
}

// A first read into a new scene with its definition read; making and destroying the scene is
// not timed.
void scenarioFirstRead(benchmark::State& state, bool debug) {
    // Called for its effect: the path it returns is dropped, since readSceneDefinition takes none.
    benchdata::definitionFile(10, 2, 1);
    const QString path = benchdata::scenarioFile(scenarioCount());
    // Null when debug is off. It lives until the function returns, so the plain pass of each pair
    // runs under the same logging state as the read.
    std::unique_ptr<DebugOutputOn> output(debug ? new DebugOutputOn : nullptr);
    paired::run(
        state,
        [&] {
            // A new scene for each measurement, as a second read into the same one would be a
            // re-read.
            auto scene = std::make_unique<Scene>();
            scene->readSceneDefinition();
            // Only this inner time is returned; the definition read before it and the reset after
            // it stay out of the figure.
            const double seconds = paired::seconds([&] { readInto(*scene, path, state); });
            scene.reset();
            return seconds;
        },
        [&] { return plainScenarioPass(path, state); });
}

void scenarioReread(benchmark::State& state, bool debug) {
    benchdata::definitionFile(10, 2, 1);
    const QString path = benchdata::scenarioFile(scenarioCount());
    Scene scene;
    scene.readSceneDefinition();
    // The untimed first read fills the scene, so each timed one meets the objects of the same
    // file. It comes before the debug output is switched on.
    readInto(scene, path, state);
    std::unique_ptr<DebugOutputOn> output(debug ? new DebugOutputOn : nullptr);
    paired::run(
        state, [&] { return paired::seconds([&] { readInto(scene, path, state); }); },
        [&] { return plainScenarioPass(path, state); });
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

// A scene that makes its objects the way a reading does, without a document.
class ObjectMaker : public Scene {
  public:
    // The objects of the benchmark's scenario with their fields' texts, as the reader keeps
    // them: each object made by the factory, named, typed and put in the scene's map, its six
    // fields set (keys shared from object to object) and its vectors set.
    void make(const std::vector<std::array<QString, 6>>& texts) {
        static const QString keys[6] = {QStringLiteral("object_id"), QStringLiteral("translation"),
                                        QStringLiteral("scale"),     QStringLiteral("velocity"),
                                        QStringLiteral("callsign"),  QStringLiteral("object_type")};
        for (const std::array<QString, 6>& object : texts) {
            ScenarioObject* made = createSceneObject(object[5]);
            made->setScenarioObjectID(object[0]);
            made->setScenarioObjectType(
                sceneDefinition.getScenarioObjectTypeList()->value(object[5], nullptr));
            scenarioObjectList.insert(scenarioObjectList.end(), object[0], made);
            QMap<QString, QString>* fields = made->getFieldValueList();
            for (int k = 0; k < 5; ++k)
                fields->insert(keys[k], object[k]);
            made->setTranslation(float(k0(object[1])), 0, 0);
            made->setScale(1, 2, 1);
            made->setVelocity(0, 0, -1.5f);
        }
    }

  private:
    static double k0(const QString& text) { return text.leftRef(text.indexOf(':')).toDouble(); }
};

// The scene's part of a first read alone: its objects and their field texts made without any
// XML (the texts made beforehand, not timed), against the plain pass over the document. A
// reading pays this on top of a pass over its document.
void BM_ScenarioObjectsAlone(benchmark::State& state) {
    const int count = scenarioCount();
    const QString path = benchdata::scenarioFile(count);
    std::vector<std::array<QString, 6>> texts;
    for (int i = 0; i < count; ++i)
        texts.push_back({QStringLiteral("o%1").arg(i),
                         QStringLiteral("%1.5:%2:-%3.25").arg(i % 100).arg(i % 7).arg(i % 53),
                         QStringLiteral("1:2:1"), QStringLiteral("0:0:-1.5"),
                         QStringLiteral("unit%1").arg(i), QStringLiteral("type%1").arg(i % 10)});
    benchdata::definitionFile(10, 2, 1);
    paired::run(
        state,
        [&] {
            auto scene = std::make_unique<ObjectMaker>();
            scene->readSceneDefinition();
            // The reader's texts are its own: copies made here, untimed, as the reader's are
            // made by its pass.
            std::vector<std::array<QString, 6>> copies;
            copies.reserve(texts.size());
            for (const auto& object : texts) {
                std::array<QString, 6> copy;
                for (int k = 0; k < 6; ++k)
                    copy[k] = QString(object[k].constData(), object[k].size());
                copies.push_back(copy);
            }
            const double seconds = paired::seconds([&] { scene->make(copies); });
            scene.reset();
            return seconds;
        },
        [&] { return plainScenarioPass(path, state); });
}

int definitionTypes() {
    return figures::shortMode() ? 20 : 1000;
}

void BM_DefinitionRead(benchmark::State& state) {
    const QString path = benchdata::definitionFile(definitionTypes(), 10, 5);
    paired::run(
        state,
        [&] {
            return paired::seconds([&] {
                // Unlike the scenes above, the definition is made and destroyed inside the timed
                // lambda, so both count.
                SceneDefinition definition;
                QFile file(path);
                file.open(QIODevice::ReadOnly | QIODevice::Text);
                SceneDefinitionReader reader(&definition);
                if (!reader.read(&file))
                    state.SkipWithError("definition read failed");
            });
        },
        [&] {
            return paired::seconds([&] {
                QFile file(path);
                // Opened in text mode like the measured side, so that both pay for the line-end
                // translation.
                file.open(QIODevice::ReadOnly | QIODevice::Text);
                plainPass(file.readAll(), state);
            });
        });
}

// For the chart: a first read of a scenario of range(0) objects, debug output off; making and
// destroying the scene is not timed.
void BM_ScenarioSize(benchmark::State& state) {
    benchdata::definitionFile(10, 2, 1);
    const QString path = benchdata::scenarioFile(int(state.range(0)));
    for (auto _ : state) {
        // Each iteration begins and ends with the timer running, which the pause and resume pairs
        // must preserve.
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

// A scenario pair takes seconds: a few more pairs on the full inputs steady the median.
void morePairs(benchmark::internal::Benchmark* b) {
    if (!figures::shortMode())
        b->MinTime(5);
}

} // namespace

BENCHMARK(BM_ScenarioFirstRead)->Apply(morePairs)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScenarioReread)->Apply(morePairs)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScenarioFirstReadDebug)
    ->Apply(morePairs)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScenarioRereadDebug)->Apply(morePairs)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DefinitionRead)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScenarioObjectsAlone)->UseManualTime()->Unit(benchmark::kMillisecond);

// Registered by a call instead of the macro, so that it can depend on the mode, which must be
// known during static initialisation. The range gives 1000, 10000 and 100000, and the single
// arguments fill in between.
static benchmark::internal::Benchmark* const scenarioSizes =
    figures::chartMode() ? benchmark::RegisterBenchmark("BM_ScenarioSize", BM_ScenarioSize)
                               ->RangeMultiplier(10)
                               ->Range(1000, 100000)
                               ->Arg(2000)
                               ->Arg(5000)
                               ->Arg(20000)
                               ->Arg(50000)
                               ->Unit(benchmark::kMillisecond)
                         : nullptr;

static const int registered =
    figures::addPaired("scenario first read (debug off) / plain pass",
                       "BM_ScenarioFirstRead/manual_time", 1.5) +
    figures::addPaired("scenario re-read (debug off) / plain pass", "BM_ScenarioReread/manual_time",
                       1.5) +
    figures::addPaired("scenario first read (debug on) / plain pass",
                       "BM_ScenarioFirstReadDebug/manual_time", 2) +
    figures::addPaired("scenario re-read (debug on) / plain pass",
                       "BM_ScenarioRereadDebug/manual_time", 2) +
    figures::addPaired("definition read / plain pass", "BM_DefinitionRead/manual_time", 1.5) +
    figures::addPaired("a first read's objects and fields alone / plain pass",
                       "BM_ScenarioObjectsAlone/manual_time", 0);
