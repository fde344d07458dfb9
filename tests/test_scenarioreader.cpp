// Tests of scenario reading: reconciling objects, vectors, field texts, info entries, failures,
// the dump, destroyed selections, and the bundled examples read by the plug-ins and the host.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPluginLoader>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <array>
#include <clocale>
#include <gtest/gtest.h>

#include "capture.h"
#include "fixtures.h"
#include "glwindow.h"
#include "hostrun.h"
#include "scenarioobject.h"
#include "scenarioobjecttype.h"
#include "scene.h"
#include "scenedefinitionreader.h"

namespace {

// A scenario object that shows its vectors.
class ProbeObject : public ScenarioObject {
  public:
    using ScenarioObject::ScenarioObject;
    std::array<float, 3> vector(const std::string& name) const {
        const float* v = name == "translation" ? translation : name == "scale" ? scale : velocity;
        return {v[0], v[1], v[2]};
    }
};

// A scene that opens its fields to the tests.
class ReadingScene : public Scene {
  public:
    QMap<QString, ScenarioObject*>& objects() { return scenarioObjectList; }
    QMap<QString, QString>& info() { return scenarioInfoList; }
    SceneDefinition& definition() { return sceneDefinition; }
    ScenarioObject* current() { return scenarioObject; }
    void select(ScenarioObject* object) { selectedScenarioObject = object; }
    void point(ScenarioObject* object) { pointedScenarioObject = object; }
    ScenarioObject* pointed() { return pointedScenarioObject; }
    // Stands the reader on the root's start tag without reading it.
    void standOnRoot(const QByteArray& document) {
        buffer.close();
        buffer.setData(document);
        buffer.open(QIODevice::ReadOnly);
        xml_reader.setDevice(&buffer);
        xml_reader.readNextStartElement();
    }

  private:
    QBuffer buffer;
};

// A scene whose own factory makes probe objects.
class ProbeScene : public ReadingScene {
  public:
    int made = 0;
    ScenarioObject* createSceneObject(QString) override {
        ++made;
        return new ProbeObject(this);
    }
    ProbeObject* probe(const QString& id) { return static_cast<ProbeObject*>(objects().value(id)); }
};

bool readDocument(SceneInterface& scene, const QByteArray& document) {
    QBuffer buffer;
    buffer.setData(document);
    buffer.open(QIODevice::ReadOnly);
    return scene.readScene(&buffer);
}

QString idsOf(ReadingScene& scene) {
    return QStringList(scene.objects().keys()).join(",");
}

QString infoOf(ReadingScene& scene) {
    QStringList entries;
    for (auto it = scene.info().constBegin(); it != scene.info().constEnd(); ++it)
        entries << it.key() + "=" + it.value();
    return entries.join(",");
}

QString fieldsOf(ScenarioObject* object) {
    QStringList entries;
    const QMap<QString, QString>& fields = *object->getFieldValueList();
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it)
        entries << it.key() + "=" + it.value();
    return entries.join(",");
}

void readDefinition(SceneDefinition& definition, const QByteArray& document) {
    QBuffer buffer;
    buffer.setData(document);
    buffer.open(QIODevice::ReadOnly);
    SceneDefinitionReader reader(&definition);
    ASSERT_TRUE(reader.read(&buffer)) << qPrintable(reader.errorString());
}

// A built plug-in's root scene, deleted at the end.
struct LoadedScene {
    QPluginLoader loader;
    SceneInterface* scene = nullptr;
    explicit LoadedScene(const QString& name) { scene = loadPluginScene(loader, name); }
    ~LoadedScene() {
        if (scene)
            delete scene->getQObject();
    }
};

// Meta-calls on objects of a loaded plug-in, whose class the test cannot cast to.
QString idOf(QObject* object) {
    QString id;
    QMetaObject::invokeMethod(object, "getScenarioObjectID", Q_RETURN_ARG(QString, id));
    return id;
}

float xOf(QObject* object) {
    float x = 0;
    QMetaObject::invokeMethod(object, "getXTranslation", Q_RETURN_ARG(float, x));
    return x;
}

QMap<QString, QObject*> pluginObjects(SceneInterface* scene) {
    QMap<QString, QObject*> objects;
    for (QObject* child : scene->getQObject()->children())
        if (qstrcmp(child->metaObject()->className(), "ScenarioObject") == 0)
            objects.insert(idOf(child), child);
    return objects;
}

const QString examples = QStringLiteral(STAGEVIEW_SOURCE_DIR "/examples");

} // namespace

// Reconciling by identifier.

TEST(ScenarioReader, ReadingAgainKeepsUpdatesCreatesAndDestroysByIdentifier) {
    LoadedScene loaded("motionstage");
    ASSERT_NE(loaded.scene, nullptr);
    ASSERT_TRUE(readDocument(*loaded.scene,
                             "<scenario><object object_id=\"p1\"><translation>1:0:0</translation>"
                             "</object><object object_id=\"p2\"><translation>2:0:0</translation>"
                             "<colour>red</colour></object></scenario>"));
    const QMap<QString, QObject*> first = pluginObjects(loaded.scene);
    ASSERT_EQ(first.keys(), (QStringList{"p1", "p2"}));
    QPointer<QObject> p1 = first["p1"], p2 = first["p2"];

    DebugCapture debug;
    ASSERT_TRUE(readDocument(*loaded.scene,
                             "<scenario><object object_id=\"p2\"><translation>5:0:0</translation>"
                             "</object><object object_id=\"p3\"/></scenario>"));
    EXPECT_TRUE(p1.isNull()) << "p1 is no longer named and must be destroyed";
    const QMap<QString, QObject*> second = pluginObjects(loaded.scene);
    ASSERT_EQ(second.keys(), (QStringList{"p2", "p3"}));
    EXPECT_EQ(second["p2"], p2.data()) << "p2 is the same object, updated in place";
    EXPECT_EQ(xOf(second["p2"]), 5.0f);
    EXPECT_EQ(debug.lines().count("Scene::createSceneObject()"), 1);
    // The field that the second file leaves out stays.
    QMap<QString, QString>* fields = nullptr;
    QMetaObject::invokeMethod(second["p2"], "getFieldValueList",
                              QGenericReturnArgument("QMap<QString,QString>*", &fields));
    ASSERT_NE(fields, nullptr);
    EXPECT_EQ(fields->value("colour"), "red");
    EXPECT_EQ(fields->value("translation"), "5:0:0");
}

TEST(ScenarioReader, ReadingTheSameFileAgainMakesAndDestroysNothing) {
    ProbeScene scene;
    const QByteArray document = "<scenario><object object_id=\"a\"><velocity>1:0:0</velocity>"
                                "<translation>1:2:3</translation></object></scenario>";
    ASSERT_TRUE(readDocument(scene, document));
    ScenarioObject* a = scene.objects().value("a");
    a->update(10); // moves to (11, 2, 3)
    ASSERT_EQ(a->getXTranslation(), 11.0f);
    ASSERT_TRUE(readDocument(scene, document));
    EXPECT_EQ(scene.made, 1);
    EXPECT_EQ(scene.objects().value("a"), a);
    EXPECT_EQ(a->getXTranslation(), 1.0f) << "the file's values replace the motion";
}

struct OrderCase {
    const char* name;
    QStringList first;  // identifiers of the first file, in file order
    QStringList second; // of the file read next
};

class ScenarioOrders : public ::testing::TestWithParam<OrderCase> {};

// Whatever the order in which a file names its objects (rising, falling, numbered past 9,
// repeated, around objects the scene already holds), each identifier names one object, and
// the next reading finds it again.
TEST_P(ScenarioOrders, EachIdentifierNamesOneObjectFoundAgainNextTime) {
    auto document = [](const QStringList& ids) {
        QByteArray text = "<scenario>";
        for (int k = 0; k < ids.size(); ++k)
            text += QStringLiteral("<object object_id=\"%1\"><translation>%2:0:0</translation>"
                                   "</object>")
                        .arg(ids[k])
                        .arg(k)
                        .toUtf8();
        return text + "</scenario>";
    };
    // The distinct identifiers in key order, and the position of each one's last element.
    auto expected = [](const QStringList& ids) {
        QMap<QString, int> last;
        for (int k = 0; k < ids.size(); ++k)
            last[ids[k]] = k;
        return last;
    };
    ProbeScene scene;
    QMap<QString, ScenarioObject*> before;
    for (const QStringList& ids : {GetParam().first, GetParam().second}) {
        const int made = scene.made;
        ASSERT_TRUE(readDocument(scene, document(ids)));
        const QMap<QString, int> last = expected(ids);
        ASSERT_EQ(scene.objects().keys(), last.keys());
        int fresh = 0;
        for (auto it = last.constBegin(); it != last.constEnd(); ++it) {
            ScenarioObject* object = scene.objects().value(it.key());
            EXPECT_EQ(object->getScenarioObjectID(), it.key());
            EXPECT_EQ(object->getXTranslation(), float(it.value())) << qPrintable(it.key());
            if (before.contains(it.key()))
                EXPECT_EQ(object, before.value(it.key()))
                    << "found again: " << qPrintable(it.key());
            else
                ++fresh;
        }
        EXPECT_EQ(scene.made - made, fresh);
        EXPECT_EQ(scene.children().size(), last.size()) << "the rest are destroyed";
        before = scene.objects();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Orders, ScenarioOrders,
    ::testing::Values(
        OrderCase{"Rising", {"a", "b", "c", "d"}, {"b", "c", "d", "e"}},
        OrderCase{"Falling", {"d", "c", "b", "a"}, {"e", "d", "c"}},
        OrderCase{"NumberedPastNine",
                  {"o0", "o1", "o2", "o3", "o4", "o5", "o6", "o7", "o8", "o9", "o10", "o11", "o12",
                   "o20", "o100"},
                  {"o12", "o5", "o10", "o0", "o13", "o99"}},
        OrderCase{"Repeated", {"a", "a", "b", "a", "c", "b"}, {"c", "a", "a", "c"}},
        OrderCase{"EmptyAmongOthers", {"", "z", "a", "", "m"}, {"m", "", "b"}},
        OrderCase{"AroundHeldObjects", {"b", "d", "f"}, {"a", "b", "c", "d", "e", "f", "g"}},
        OrderCase{"PrefixesOfEachOther", {"ab", "a", "abc", "b", "aa"}, {"a", "ab", "abc", "aaa"}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

TEST(ScenarioReader, ANewObjectNamedTwiceDoesNotStandInForAnEarlierOne) {
    ReadingScene scene;
    ASSERT_TRUE(readDocument(scene, "<scenario><object object_id=\"a\"/>"
                                    "<object object_id=\"b\"/></scenario>"));
    QPointer<ScenarioObject> a = scene.objects().value("a");
    ASSERT_TRUE(readDocument(scene, "<scenario><object object_id=\"b\"/><object object_id=\"x\"/>"
                                    "<object object_id=\"x\"/></scenario>"));
    EXPECT_TRUE(a.isNull());
    EXPECT_EQ(idsOf(scene), "b,x");
}

TEST(ScenarioReader, AnEmptyScenarioRemovesEveryObjectAndKeepsTheInfo) {
    ReadingScene scene;
    ASSERT_TRUE(readDocument(scene, "<scenario><title>T</title><object object_id=\"a\"/>"
                                    "<object object_id=\"b\"/></scenario>"));
    QPointer<ScenarioObject> a = scene.objects().value("a");
    ASSERT_TRUE(readDocument(scene, "<scenario/>"));
    EXPECT_EQ(idsOf(scene), "");
    EXPECT_TRUE(a.isNull());
    EXPECT_EQ(infoOf(scene), "title=T");
    EXPECT_EQ(scene.current(), nullptr) << "the object being read must not be left dangling";
}

TEST(ScenarioReader, TheSceneOwnFactoryMakesTheObjects) {
    ProbeScene scene;
    ASSERT_TRUE(readDocument(scene, "<scenario><object object_id=\"a\" object_type=\"t\"/>"
                                    "<object object_id=\"b\"/></scenario>"));
    EXPECT_EQ(scene.made, 2);
    EXPECT_NE(dynamic_cast<ProbeObject*>(scene.objects().value("a")), nullptr);
    EXPECT_EQ(scene.current(), scene.objects().value("b")) << "the last object read";
}

TEST(ScenarioReader, TypesComeFromTheDefinitionAndStayWithTheObject) {
    ReadingScene scene;
    readDefinition(scene.definition(), "<scene><scenario_object_type><name>ship</name>"
                                       "</scenario_object_type><scenario_object_type>"
                                       "<name>boat</name></scenario_object_type></scene>");
    ScenarioObjectType* ship = scene.definition().getScenarioObjectTypeList()->value("ship");
    ASSERT_TRUE(readDocument(scene, "<scenario><object object_id=\"a\" object_type=\"ship\"/>"
                                    "<object object_id=\"b\" object_type=\"plane\"/>"
                                    "<object object_id=\"c\"/>"
                                    "<object object_id=\"d\" object_type=\"Ship\"/></scenario>"));
    EXPECT_EQ(scene.objects().value("a")->getScenarioObjectType(), ship);
    EXPECT_EQ(scene.objects().value("b")->getScenarioObjectType(), nullptr);
    EXPECT_EQ(scene.objects().value("c")->getScenarioObjectType(), nullptr);
    EXPECT_EQ(scene.objects().value("d")->getScenarioObjectType(), nullptr);

    ASSERT_TRUE(readDocument(scene, "<scenario><object object_id=\"a\" object_type=\"boat\"/>"
                                    "<object object_id=\"c\" object_type=\"boat\"/></scenario>"));
    EXPECT_EQ(scene.objects().value("a")->getScenarioObjectType(), ship);
    EXPECT_EQ(scene.objects().value("c")->getScenarioObjectType(), nullptr);
}

TEST(ScenarioReader, OneIdentifierNamesOneObjectEvenTheEmptyOne) {
    ProbeScene scene;
    ASSERT_TRUE(readDocument(scene, "<scenario><object object_type=\"t\"><colour>red</colour>"
                                    "</object><object><size>2</size></object>"
                                    "<object object_id=\"x\"><a>1</a></object>"
                                    "<object object_id=\"x\" object_type=\"u\"><b>2</b></object>"
                                    "</scenario>"));
    EXPECT_EQ(scene.made, 2);
    EXPECT_EQ(idsOf(scene), ",x");
    EXPECT_EQ(fieldsOf(scene.objects().value("")), "colour=red,object_id=,size=2");
    EXPECT_EQ(fieldsOf(scene.objects().value("x")), "a=1,b=2,object_id=x");
    EXPECT_EQ(scene.objects().value("x")->getScenarioObjectID(), "x");
}

TEST(ScenarioReader, FieldTextsRecordWhatTheFileSaid) {
    ProbeScene scene;
    ASSERT_TRUE(readDocument(scene, "<scenario><object object_id=\"a\" extra=\"ignored\">"
                                    "<colour>red</colour><colour>blue</colour>"
                                    "<translation>1:2</translation><object_id>other</object_id>"
                                    "<note>  spaced  </note><empty/><!-- comment --><?pi x?>"
                                    "</object></scenario>"));
    ScenarioObject* a = scene.objects().value("a");
    EXPECT_EQ(fieldsOf(a), "colour=blue,empty=,note=  spaced  ,object_id=other,translation=1:2");
    EXPECT_EQ(a->getScenarioObjectID(), "a") << "an object_id child changes only the field text";
    EXPECT_EQ(scene.probe("a")->vector("translation"), (std::array<float, 3>{0, 0, 0}));
}

TEST(ScenarioReader, InfoEntriesAreAddedOrReplacedButNeverCleared) {
    ReadingScene scene;
    ASSERT_TRUE(readDocument(scene, "<scenario><terrain>a.dem</terrain><title>One</title>"
                                    "<title>Two</title></scenario>"));
    EXPECT_EQ(infoOf(scene), "terrain=a.dem,title=Two");
    ASSERT_TRUE(readDocument(scene, "<scenario><author>me</author><title/></scenario>"));
    EXPECT_EQ(infoOf(scene), "author=me,terrain=a.dem,title=");
}

TEST(ScenarioReader, FindsObjectsByTheirOwnIdentifier) {
    ReadingScene scene;
    ASSERT_TRUE(readDocument(scene, "<scenario><object object_id=\"b\"/><object object_id=\"a\"/>"
                                    "<object object_id=\"c\"/></scenario>"));
    ScenarioObject* a = scene.objects().value("a");
    ScenarioObject* b = scene.objects().value("b");
    EXPECT_EQ(scene.findScenarioObject("a"), a);
    EXPECT_EQ(scene.findScenarioObject("A"), nullptr);
    EXPECT_EQ(scene.findScenarioObject("nothing"), nullptr);

    b->setScenarioObjectID("renamed");
    EXPECT_EQ(scene.findScenarioObject("renamed"), b);
    EXPECT_EQ(scene.findScenarioObject("b"), nullptr) << "the key does not count";
    b->setScenarioObjectID("c");
    EXPECT_EQ(scene.findScenarioObject("c"), b) << "of two, the one with the smaller key";
    EXPECT_EQ(idsOf(scene), "a,b,c");
}

// Vector elements.

struct VectorCase {
    const char* name;
    const char* text;
    bool sets;
    std::array<float, 3> value;
};

class ScenarioVectors : public ::testing::TestWithParam<std::tuple<const char*, VectorCase>> {};

TEST_P(ScenarioVectors, ThreePartsSetTheVectorAndTheTextIsAlwaysKept) {
    const std::string element = std::get<0>(GetParam());
    const VectorCase& c = std::get<1>(GetParam());
    const std::array<float, 3> start =
        element == "scale" ? std::array<float, 3>{1, 1, 1} : std::array<float, 3>{0, 0, 0};
    const std::array<float, 3> earlier{7, 8, 9};
    const QString tag = QString::fromStdString(element);
    auto document = [&](const QString& text) {
        return QString("<scenario><object object_id=\"o\"><%1>%2</%1></object></scenario>")
            .arg(tag, text)
            .toUtf8();
    };

    // A new object.
    ProbeScene fresh;
    ASSERT_TRUE(readDocument(fresh, document(c.text)));
    EXPECT_EQ(fresh.probe("o")->vector(element), c.sets ? c.value : start);
    EXPECT_EQ(fresh.probe("o")->getFieldValueList()->value(tag), c.text);

    // An object that had a value already.
    ProbeScene known;
    ASSERT_TRUE(readDocument(known, document("7:8:9")));
    ASSERT_TRUE(readDocument(known, document(c.text)));
    EXPECT_EQ(known.probe("o")->vector(element), c.sets ? c.value : earlier);
    EXPECT_EQ(known.probe("o")->getFieldValueList()->value(tag), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScenarioVectors,
    ::testing::Combine(
        ::testing::Values("translation", "scale", "velocity"),
        ::testing::Values(
            VectorCase{"TwoParts", "1:2", false, {}},
            VectorCase{"FourPartsTrailingColon", "1:2:3:", false, {}},
            VectorCase{"Three", "4:5:6", true, {4, 5, 6}},
            VectorCase{"EmptyMiddlePart", "1::3", true, {1, 0, 3}},
            VectorCase{"EmptyText", "", false, {}}, VectorCase{"OnlyColons", "::", true, {0, 0, 0}},
            VectorCase{"NotNumbers", "a:b:c", true, {0, 0, 0}},
            VectorCase{"CommaIsNoDecimalPoint", "1,5:2:3", true, {0, 2, 3}},
            VectorCase{
                "DecimalsExponentsSignsSpaces", " 1.5 :-2e1:+0.25", true, {1.5f, -20, 0.25f}},
            VectorCase{"NegativeAndZeroScale", "-1:0:-0.5", true, {-1, 0, -0.5f}},
            VectorCase{"HexIsNoNumber", "0x10:1:1", true, {0, 1, 1}},
            VectorCase{"PointsAtEitherEnd", ".5:-.25:5.", true, {0.5f, -0.25f, 5}},
            VectorCase{"FifteenDigits",
                       "0.1:123456789012345:-0.00000000000001",
                       true,
                       {float(0.1), float(123456789012345.0), float(-1e-14)}},
            VectorCase{"SixteenDigitsAndExponents",
                       "1234567890123456:0.3333333333333333:7e-3",
                       true,
                       {float(1234567890123456.0), float(0.3333333333333333), float(7e-3)}},
            VectorCase{"SignsAndPointsAlone", "-:.:+", true, {0, 0, 0}},
            VectorCase{"TwoPoints", "1.2.3:4:5", true, {0, 4, 5}})),
    [](const auto& info) {
        return std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
    });

TEST(ScenarioReader, NumbersUseAPointWhateverTheLocale) {
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const std::string numeric = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); // where installed
    ProbeScene scene;
    const bool ok = readDocument(scene, "<scenario><object object_id=\"o\">"
                                        "<translation>1.5:2,5:-0.25</translation></object>"
                                        "</scenario>");
    std::setlocale(LC_NUMERIC, numeric.c_str());
    QLocale::setDefault(previous);
    ASSERT_TRUE(ok);
    EXPECT_EQ(scene.probe("o")->vector("translation"), (std::array<float, 3>{1.5f, 0, -0.25f}));
}

// Failures.

struct FailureCase {
    const char* name;
    const char* document;
    const char* error; // the whole error string
    const char* ids;   // objects afterwards
    const char* info;  // info entries afterwards
};

class ScenarioFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ScenarioFailures, ResultMessagePositionAndWhatIsKept) {
    const FailureCase& c = GetParam();
    ReadingScene scene;
    ASSERT_TRUE(readDocument(scene, "<scenario><object object_id=\"old\"/>"
                                    "<object object_id=\"z\"><colour>red</colour></object>"
                                    "<keep>1</keep></scenario>"));
    QPointer<ScenarioObject> z = scene.objects().value("z");
    EXPECT_FALSE(readDocument(scene, c.document));
    EXPECT_EQ(scene.errorString().toStdString(), c.error);
    EXPECT_EQ(idsOf(scene).toStdString(), c.ids);
    EXPECT_EQ(infoOf(scene).toStdString(), c.info);
    if (scene.objects().contains("z")) {
        EXPECT_EQ(scene.objects().value("z"), z.data()) << "a kept object is the same object";
    }
    for (ScenarioObject* object : scene.objects())
        EXPECT_EQ(object->parent(), &scene);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScenarioFailures,
    ::testing::Values(
        FailureCase{"EmptyDocument", "", "Premature end of document.\nLine 1, column 0", "old,z",
                    "keep=1"},
        FailureCase{"WhiteSpaceOnly", "\n  \n", "Premature end of document.\nLine 3, column 0",
                    "old,z", "keep=1"},
        FailureCase{"RootScene", "<scene><object object_id=\"a\"/></scene>",
                    "The file is not an Scenario file.\nLine 1, column 7", "old,z", "keep=1"},
        FailureCase{"RootCaseMatters", "<?xml version=\"1.0\"?>\n<Scenario/>",
                    "The file is not an Scenario file.\nLine 2, column 11", "old,z", "keep=1"},
        FailureCase{"NotWellFormedBeforeTheRoot", "<?xml version=\"1.0\"?>\n<<scenario/>",
                    "Expected '?', '!', or '[a-zA-Z]', but got '<'.\nLine 2, column 2", "old,z",
                    "keep=1"},
        FailureCase{"MismatchedTagInsideAnObject",
                    "<scenario>\n<object object_id=\"z\"><translation>1:2:3</translation>"
                    "</object>\n<object object_id=\"n\"><scale>2:2:2</scale></objec>\n"
                    "<object object_id=\"old\"/></scenario>",
                    "Opening and ending tag mismatch.\nLine 3, column 50", "n,z", "keep=1"},
        FailureCase{"EndsInsideAnObject", "<scenario><object object_id=\"z\"><colour>blue",
                    "Premature end of document.\nLine 1, column 44", "z", "keep=1"},
        FailureCase{"InfoEntryHoldingAChildElement",
                    "<scenario><object object_id=\"z\"/><title>new</title>"
                    "<terrain>a.dem<b/></terrain><object object_id=\"old\"/>"
                    "<object object_id=\"late\"/></scenario>",
                    "Expected character data.\nLine 1, column 69", "z", "keep=1,title=new"},
        FailureCase{"FieldHoldingAChildElement",
                    "<scenario><object object_id=\"n\"><colour>red<x/></colour></object>"
                    "<object object_id=\"z\"/></scenario>",
                    "Expected character data.\nLine 1, column 47", "n", "keep=1"},
        FailureCase{"VectorHoldingAChildElement",
                    "<scenario><object object_id=\"z\"><scale>1:<b/>2:3</scale></object>"
                    "</scenario>",
                    "Expected character data.\nLine 1, column 45", "z", "keep=1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScenarioReader, ABrokenOffTextIsNotKept) {
    ProbeScene scene;
    EXPECT_FALSE(readDocument(scene, "<scenario><object object_id=\"o\"><colour>red</colour>"
                                     "<scale>2:2:2<b/></scale></object></scenario>"));
    EXPECT_EQ(fieldsOf(scene.objects().value("o")), "colour=red,object_id=o");
    EXPECT_EQ(scene.probe("o")->vector("scale"), (std::array<float, 3>{1, 1, 1}));
}

TEST(ScenarioReader, ANewReadingClearsAnEarlierError) {
    ReadingScene scene;
    ASSERT_FALSE(readDocument(scene, "<scene/>"));
    ASSERT_TRUE(readDocument(scene, "<scenario/>"));
    EXPECT_EQ(scene.errorString(), "\nLine 1, column 11");
}

TEST(ScenarioReaderDeathTest, ReadingOffItsElementStopsWithTheCondition) {
    EXPECT_DEATH(
        {
            ReadingScene scene;
            scene.standOnRoot("<object/>");
            scene.readScenario();
        },
        "scene: readScenario: precondition failed: xml_reader.isStartElement\\(\\) && "
        "xml_reader.name\\(\\) == \"scenario\"");
    EXPECT_DEATH(
        {
            ReadingScene scene;
            scene.standOnRoot("<scenario/>");
            scene.readScenarioObject();
        },
        "scene: readScenarioObject: precondition failed: xml_reader.isStartElement\\(\\) && "
        "xml_reader.name\\(\\) == \"object\"");
}

// The dump and the terrain entry, through a loaded plug-in.

TEST(ScenarioReaderPlugin, DebugLinesOfAReading) {
    LoadedScene loaded("basicstage");
    ASSERT_NE(loaded.scene, nullptr);
    DebugCapture debug;
    ASSERT_TRUE(readDocument(*loaded.scene,
                             "<scenario><object object_id=\"b\" object_type=\"ship\">"
                             "<translation>1:2:3</translation><colour>red</colour></object>"
                             "<title>T</title><object object_id=\"a\"/></scenario>"));
    EXPECT_EQ(debug.lines(), (QStringList{"object b: ship", "Scene::createSceneObject()",
                                          "object a: ", "Scene::createSceneObject()",
                                          "\nscenarioObject:a", "object_id:a", "\nscenarioObject:b",
                                          "colour:red", "object_id:b", "translation:1:2:3"}));
}

TEST(ScenarioReaderPlugin, TheTerrainEntryIsLoadedWheneverItIsSet) {
    StageDir stage;
    LoadedScene loaded("basicstage");
    ASSERT_NE(loaded.scene, nullptr);
    {
        DebugCapture debug;
        ASSERT_TRUE(readDocument(*loaded.scene, "<scenario><terrain/></scenario>"));
        EXPECT_TRUE(debug.lines().filter("load terrain").isEmpty());
    }
    {
        DebugCapture debug;
        readDocument(*loaded.scene, "<scenario><terrain>maps/none.dem</terrain></scenario>");
        EXPECT_EQ(debug.lines().count("load terrain: maps/none.dem"), 1);
    }
    {
        // A later scenario without the element loads the same map again.
        DebugCapture debug;
        readDocument(*loaded.scene, "<scenario><object object_id=\"a\"/></scenario>");
        EXPECT_EQ(debug.lines().count("load terrain: maps/none.dem"), 1);
    }
    {
        // So does a reading that stops at an error.
        DebugCapture debug;
        EXPECT_FALSE(readDocument(*loaded.scene, "<scenario><object object_id=\"a\">"));
        EXPECT_EQ(debug.lines().count("load terrain: maps/none.dem"), 1);
    }
    {
        DebugCapture debug;
        EXPECT_FALSE(readDocument(*loaded.scene, "<scene/>"));
        EXPECT_TRUE(debug.lines().filter("load terrain").isEmpty());
    }
}

// Destroyed pointed and selected objects.

TEST(ScenarioReaderSelection, DestroyingTheSelectedObjectDropsItAndSaysSo) {
    GLWindow window;
    ASSERT_TRUE(window.makeCurrent());
    ReadingScene scene;
    scene.initializeScene();
    int changes = 0;
    QObject::connect(&scene, &Scene::sceneSelectionChanged, [&] { ++changes; });
    ASSERT_TRUE(readDocument(scene, "<scenario><object object_id=\"a\"/>"
                                    "<object object_id=\"b\"/></scenario>"));
    scene.select(scene.objects().value("a"));
    scene.point(scene.objects().value("a"));

    ASSERT_TRUE(readDocument(scene, "<scenario><object object_id=\"b\"/></scenario>"));
    EXPECT_EQ(scene.getSelectedScenarioObject(), nullptr);
    EXPECT_EQ(scene.pointed(), nullptr);
    EXPECT_EQ(changes, 1);
    // Nothing uses the destroyed object afterwards.
    window.setPerspective();
    scene.updatePointedScenarioObject();
    scene.updateScene(0.1);
    scene.drawScene();
    EXPECT_EQ(scene.getSelectedScenarioObject(), nullptr);
    window.doneCurrent();
}

TEST(ScenarioReaderSelection, DestroyingThePointedObjectAloneChangesNoSelection) {
    ReadingScene scene;
    int changes = 0;
    QObject::connect(&scene, &Scene::sceneSelectionChanged, [&] { ++changes; });
    ASSERT_TRUE(readDocument(scene, "<scenario><object object_id=\"a\"/>"
                                    "<object object_id=\"b\"/></scenario>"));
    ScenarioObject* b = scene.objects().value("b");
    scene.select(b);
    scene.point(scene.objects().value("a"));
    ASSERT_TRUE(readDocument(scene, "<scenario><object object_id=\"b\"/></scenario>"));
    EXPECT_EQ(scene.pointed(), nullptr);
    EXPECT_EQ(scene.getSelectedScenarioObject(), b);
    EXPECT_EQ(changes, 0);

    // A reading that keeps both changes neither.
    scene.point(b);
    ASSERT_TRUE(readDocument(scene, "<scenario><object object_id=\"b\"/></scenario>"));
    EXPECT_EQ(scene.pointed(), b);
    EXPECT_EQ(scene.getSelectedScenarioObject(), b);
    EXPECT_EQ(changes, 0);
}

// The bundled examples.

class BundledExample : public ::testing::TestWithParam<const char*> {};

TEST_P(BundledExample, ThePluginReadsItsDefinitionAndScenarioCleanly) {
    const QString name = GetParam();
    const QString dir = examples + "/" + name;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir));
    LoadedScene loaded(name);
    ASSERT_NE(loaded.scene, nullptr);
    QStringList lines;
    std::string errors;
    bool ok = false;
    {
        DebugCapture debug;
        StreamCapture err(2);
        loaded.scene->readSceneDefinition();
        QFile file(dir + "/scenario.xml");
        if (file.open(QIODevice::ReadOnly))
            ok = loaded.scene->readScene(&file);
        errors = err.text();
        lines = debug.lines();
    }
    QDir::setCurrent(previous);
    ASSERT_TRUE(ok) << qPrintable(loaded.scene->errorString());
    // The terrain reports its grid on standard error; no error may be among the lines.
    EXPECT_EQ(errors.find("ERROR"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("Error"), std::string::npos) << errors;

    // Scene commands, factors, information, and "forward" for every type.
    EXPECT_TRUE(lines.contains("Command: name = Start simulation, type = 0"));
    EXPECT_TRUE(lines.contains("Command: name = Stop simulation, type = 0"));
    EXPECT_FALSE(lines.filter("EnvironmentFactor: name = ").isEmpty());
    const int info = lines.indexOf("sceneDefinition sceneInfoList:");
    ASSERT_GE(info, 0);
    EXPECT_NE(lines.value(info + 1), "sceneDefinition scenarioObjectTypeList:");
    const int typesAt = lines.indexOf("sceneDefinition scenarioObjectTypeList:");
    const int commandsAt = lines.indexOf("sceneDefinition commandVector:");
    int types = 0;
    for (int i = typesAt + 1; i < commandsAt; ++i) {
        if (!lines[i].startsWith("scenarioObjectType:"))
            continue;
        ++types;
        bool forward = false, property = false;
        for (int j = i + 1; j < commandsAt && !lines[j].startsWith("scenarioObjectType:"); ++j) {
            forward = forward || lines[j].contains(QRegularExpression("^Command \\d+: name = "
                                                                      "forward, type = 0$"));
            property = property || lines[j].startsWith("Property 0: ");
        }
        EXPECT_TRUE(forward && property) << qPrintable(lines[i]);
    }
    EXPECT_GE(types, 3);

    // A few dozen objects, each of a type the definition declares, some of them moving.
    const QMap<QString, QObject*> objects = pluginObjects(loaded.scene);
    EXPECT_GE(objects.size(), 24);
    int moving = 0;
    for (QObject* object : objects) {
        ScenarioObjectType* type = nullptr;
        QMetaObject::invokeMethod(object, "getScenarioObjectType",
                                  QGenericReturnArgument("ScenarioObjectType*", &type));
        EXPECT_NE(type, nullptr) << qPrintable(idOf(object));
        QMap<QString, QString>* fields = nullptr;
        QMetaObject::invokeMethod(object, "getFieldValueList",
                                  QGenericReturnArgument("QMap<QString,QString>*", &fields));
        ASSERT_NE(fields, nullptr);
        EXPECT_TRUE(fields->contains("translation") && fields->contains("scale"));
        if (fields->contains("velocity") && fields->value("velocity") != "0:0:0")
            ++moving;
    }
    EXPECT_GE(moving, 5);
}

TEST_P(BundledExample, TheHostReadsItWithoutAnError) {
    const QString dir = examples + "/" + GetParam();
    QTemporaryDir out;
    const HostRun run =
        runHost({"--stage", GetParam(), "--stage-dir", dir, "--scenario", dir + "/scenario.xml",
                 "--size", "64x48", "--output", out.filePath("frame.png")});
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_FALSE(run.err.contains("ERROR")) << qPrintable(run.err);
    EXPECT_FALSE(run.err.contains("Error")) << qPrintable(run.err);
    EXPECT_FALSE(run.err.contains("cannot read scenario")) << qPrintable(run.err);
}

INSTANTIATE_TEST_SUITE_P(AllStages, BundledExample,
                         ::testing::Values("basicstage", "motionstage", "earthstage"),
                         [](const auto& info) { return std::string(info.param); });

TEST(ScenarioReaderHost, ReportsABrokenScenarioWithMessageLineAndColumn) {
    StageDir stage;
    const QString broken = stage.write("broken.xml", "<scenario>\n"
                                                     "  <object object_id=\"a\">\n"
                                                     "    <scale>1:1:1</scal>\n"
                                                     "  </object>\n"
                                                     "</scenario>\n");
    const HostRun run = runHost(
        {"--stage", "basicstage", "--stage-dir", examples + "/basicstage", "--scenario", broken});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains("Opening and ending tag mismatch.\nLine 3, column 23"))
        << qPrintable(run.err);
}
