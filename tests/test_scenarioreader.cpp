// Tests of scenario reading: reconciling objects, vectors, field texts, info entries, failures,
// the dump, destroyed selections, and the bundled examples read by the plug-ins and the host.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <array>
#include <clocale>
#include <gtest/gtest.h>

#include "capture.h"
#include "casename.h"
#include "demfixture.h"
#include "fixtures.h"
#include "glwindow.h"
#include "hostcalls.h"
#include "hostrun.h"
#include "loadedscene.h"
#include "recordingobject.h"
#include "scenarioobject.h"
#include "scenarioobjecttype.h"
#include "testscene.h"

namespace {

// Joins the map's keys in key order, not in the order of the file, so expected strings have to be
// sorted. An empty identifier shows up as a leading comma: the keys "" and "x" give ",x". A scene
// holding only the empty identifier gives the same "" as a scene without objects.
QString idsOf(TestScene& scene) {
    return QStringList(scene.scenarioObjectList.keys()).join(",");
}

// Writes each info entry as key=value, sorted by key and joined by commas, for example
// "author=me,terrain=a.dem,title=". Nothing is escaped, so a comma inside a value would look like
// the start of another entry.
QString infoOf(TestScene& scene) {
    QStringList entries;
    const QMap<QString, QString>& info = scene.scenarioInfoList;
    for (auto it = info.constBegin(); it != info.constEnd(); ++it)
        entries << it.key() + "=" + it.value();
    return entries.join(",");
}

// Same format as infoOf, but for one object's field texts. The pointer from getFieldValueList() is
// dereferenced at once, so the object and its list must exist. The texts include object_id, which
// the reader records beside the child elements.
QString fieldTexts(ScenarioObject* object) {
    QStringList entries;
    const QMap<QString, QString>& fields = *object->getFieldValueList();
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it)
        entries << it.key() + "=" + it.value();
    return entries.join(",");
}

// The macro has to expand to a string literal, because it is joined to "/examples" at compile
// time. The path should be absolute: the bundled examples test opens files below it after changing
// the current directory.
const QString examples = QStringLiteral(STAGEVIEW_SOURCE_DIR "/examples");

} // namespace

// Reconciling by identifier.

TEST(ScenarioReader, ReadingAgainKeepsUpdatesCreatesAndDestroysByIdentifier) {
    LoadedScene loaded("motionstage");
    ASSERT_NE(loaded.scene, nullptr);
    ASSERT_TRUE(readScenario(*loaded.scene,
                             "<scenario><object object_id=\"p1\"><translation>1:0:0</translation>"
                             "</object><object object_id=\"p2\"><translation>2:0:0</translation>"
                             "<colour>red</colour></object></scenario>"));
    const QMap<QString, QObject*> first = loaded.objects();
    ASSERT_EQ(first.keys(), (QStringList{"p1", "p2"}));
    // QPointer turns null when its QObject is destroyed, so p1 proves destruction and not just
    // removal from the list. For p2 it also rules out a lucky address: an object destroyed and
    // made anew at the same place would leave p2 null, and the comparison below would fail.
    QPointer<QObject> p1 = first["p1"], p2 = first["p2"];

    // The capture starts after the first reading, so the creation line counted below comes from
    // the second reading alone. That file names p2 and p3, and the count of 1 shows that only p3
    // was made.
    DebugCapture debug;
    ASSERT_TRUE(readScenario(*loaded.scene,
                             "<scenario><object object_id=\"p2\"><translation>5:0:0</translation>"
                             "</object><object object_id=\"p3\"/></scenario>"));
    EXPECT_TRUE(p1.isNull()) << "p1 is no longer named and must be destroyed";
    const QMap<QString, QObject*> second = loaded.objects();
    ASSERT_EQ(second.keys(), (QStringList{"p2", "p3"}));
    EXPECT_EQ(second["p2"], p2.data()) << "p2 is the same object, updated in place";
    EXPECT_EQ(hostcall::xOf(second["p2"]), 5.0f);
    EXPECT_EQ(debug.lines().count("Scene::createSceneObject()"), 1);
    // The field that the second file leaves out stays.
    QMap<QString, QString>* fields = hostcall::fieldsOf(second["p2"]);
    ASSERT_NE(fields, nullptr);
    EXPECT_EQ(fields->value("colour"), "red");
    EXPECT_EQ(fields->value("translation"), "5:0:0");
}

TEST(ScenarioReader, ReadingTheSameFileAgainMakesAndDestroysNothing) {
    TestScene scene;
    const QByteArray document = "<scenario><object object_id=\"a\"><velocity>1:0:0</velocity>"
                                "<translation>1:2:3</translation></object></scenario>";
    ASSERT_TRUE(readScenario(scene, document));
    ScenarioObject* a = scene.scenarioObjectList.value("a");
    a->update(10); // moves to (11, 2, 3)
    ASSERT_EQ(a->getXTranslation(), 11.0f);
    // The same bytes are read once more. The object is found by its identifier, so made stays at
    // 1, yet the texts are applied again even though they equal the stored ones. Skipping a field
    // because its text had not changed would leave x at 11 and not at 1.
    ASSERT_TRUE(readScenario(scene, document));
    EXPECT_EQ(scene.made, 1);
    EXPECT_EQ(scene.scenarioObjectList.value("a"), a);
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
    // Builds one object element per identifier and uses its position in the list as the x
    // translation, so an object's x later tells which element was applied last. The identifiers go
    // into the text unescaped and must not contain markup characters or percent placeholders.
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
        // Later positions overwrite earlier ones. For a, a, b, a, c, b the result is a=3, b=5,
        // c=4. The keys sort as strings, so o10 and o100 come before o2, just as in the scene's
        // own list.
        QMap<QString, int> last;
        for (int k = 0; k < ids.size(); ++k)
            last[ids[k]] = k;
        return last;
    };
    // Both readings go into this one scene. In the first round before is empty and every
    // identifier counts as fresh; in the second it holds the objects of the first, whose addresses
    // must turn up again.
    TestScene scene;
    QMap<QString, ScenarioObject*> before;
    for (const QStringList& ids : {GetParam().first, GetParam().second}) {
        const int made = scene.made;
        ASSERT_TRUE(readScenario(scene, document(ids)));
        const QMap<QString, int> last = expected(ids);
        // This has to be an ASSERT: the loop below looks up each expected key and dereferences the
        // result, which would be null for a key the scene does not hold.
        ASSERT_EQ(scene.scenarioObjectList.keys(), last.keys());
        int fresh = 0;
        for (auto it = last.constBegin(); it != last.constEnd(); ++it) {
            ScenarioObject* object = scene.scenarioObjectList.value(it.key());
            // The key in the list and the identifier stored in the object are separate values, and
            // setScenarioObjectID() can make them differ. After a reading they have to agree.
            EXPECT_EQ(object->getScenarioObjectID(), it.key());
            EXPECT_EQ(object->getXTranslation(), float(it.value())) << qPrintable(it.key());
            if (before.contains(it.key()))
                EXPECT_EQ(object, before.value(it.key()))
                    << "found again: " << qPrintable(it.key());
            else
                ++fresh;
        }
        // made only grows, so the difference is the number of objects created by this reading. For
        // Rising, the second file b, c, d, e makes one, e; for Repeated, the second file c, a, a,
        // c makes none.
        EXPECT_EQ(scene.made - made, fresh);
        // Objects are children of the scene, so one that was taken out of the list but not deleted
        // would still be counted here. In the second round of Rising, a is gone and e is new,
        // which leaves four children.
        EXPECT_EQ(scene.children().size(), last.size()) << "the rest are destroyed";
        before = scene.scenarioObjectList;
    }
}

// clang-format off
const OrderCase orderCases[] = {
    {"Rising",              {"a", "b", "c", "d"}, {"b", "c", "d", "e"}},
    {"Falling",             {"d", "c", "b", "a"}, {"e", "d", "c"}},
    {"NumberedPastNine",    {"o0", "o1", "o2", "o3", "o4", "o5", "o6", "o7", "o8", "o9", "o10", "o11", "o12", "o20", "o100"}, {"o12", "o5", "o10", "o0", "o13", "o99"}},
    {"Repeated",            {"a", "a", "b", "a", "c", "b"}, {"c", "a", "a", "c"}},
    {"EmptyAmongOthers",    {"", "z", "a", "", "m"}, {"m", "", "b"}},
    {"AroundHeldObjects",   {"b", "d", "f"}, {"a", "b", "c", "d", "e", "f", "g"}},
    {"PrefixesOfEachOther", {"ab", "a", "abc", "b", "aa"}, {"a", "ab", "abc", "aaa"}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Orders, ScenarioOrders, ::testing::ValuesIn(orderCases), CaseName());

TEST(ScenarioReader, ANewObjectNamedTwiceDoesNotStandInForAnEarlierOne) {
    TestScene scene;
    ASSERT_TRUE(readScenario(scene, "<scenario><object object_id=\"a\"/>"
                                    "<object object_id=\"b\"/></scenario>"));
    QPointer<ScenarioObject> a = scene.scenarioObjectList.value("a");
    // Three elements name only two identifiers. The held a and b plus the new x also make three
    // objects, so comparing the number of elements with the number of objects would find nothing
    // to remove and a would survive. What counts is which identifiers were named.
    ASSERT_TRUE(readScenario(scene, "<scenario><object object_id=\"b\"/><object object_id=\"x\"/>"
                                    "<object object_id=\"x\"/></scenario>"));
    EXPECT_TRUE(a.isNull());
    EXPECT_EQ(idsOf(scene), "b,x");
}

TEST(ScenarioReader, AnEmptyScenarioRemovesEveryObjectAndKeepsTheInfo) {
    TestScene scene;
    ASSERT_TRUE(readScenario(scene, "<scenario><title>T</title><object object_id=\"a\"/>"
                                    "<object object_id=\"b\"/></scenario>"));
    QPointer<ScenarioObject> a = scene.scenarioObjectList.value("a");
    // No identifier is named, so both objects are destroyed, while the info entries are not reset
    // by a reading. After the first reading scenarioObject pointed at b, the last object read, so
    // it has to be cleared along with b.
    ASSERT_TRUE(readScenario(scene, "<scenario/>"));
    EXPECT_EQ(idsOf(scene), "");
    EXPECT_TRUE(a.isNull());
    EXPECT_EQ(infoOf(scene), "title=T");
    EXPECT_EQ(scene.scenarioObject, nullptr) << "the object being read must not be left dangling";
}

TEST(ScenarioReader, TheSceneOwnFactoryMakesTheObjects) {
    TestScene scene;
    ASSERT_TRUE(readScenario(scene, "<scenario><object object_id=\"a\" object_type=\"t\"/>"
                                    "<object object_id=\"b\"/></scenario>"));
    // made is raised by the test scene's own creation of objects, and the cast below confirms the
    // class of what was made. The type name "t" is not declared in any definition read here, and
    // the object is created all the same.
    EXPECT_EQ(scene.made, 2);
    EXPECT_NE(dynamic_cast<RecordingObject*>(scene.scenarioObjectList.value("a")), nullptr);
    EXPECT_EQ(scene.scenarioObject, scene.scenarioObjectList.value("b")) << "the last object read";
}

TEST(ScenarioReader, TypesComeFromTheDefinitionAndStayWithTheObject) {
    TestScene scene;
    // The definition has to be read before the scenario, because an object looks up its type by
    // name when it is created. Of the four objects that follow only a gets one: "plane" is
    // undeclared, c names none, and "Ship" differs from "ship" in case.
    const DefinitionRead read =
        readDefinition(scene.sceneDefinition, "<scene><scenario_object_type><name>ship</name>"
                                              "</scenario_object_type><scenario_object_type>"
                                              "<name>boat</name></scenario_object_type></scene>");
    ASSERT_TRUE(read.ok) << qPrintable(read.error);
    ScenarioObjectType* ship = scene.sceneDefinition.getScenarioObjectTypeList()->value("ship");
    ASSERT_TRUE(readScenario(scene, "<scenario><object object_id=\"a\" object_type=\"ship\"/>"
                                    "<object object_id=\"b\" object_type=\"plane\"/>"
                                    "<object object_id=\"c\"/>"
                                    "<object object_id=\"d\" object_type=\"Ship\"/></scenario>"));
    EXPECT_EQ(scene.scenarioObjectList.value("a")->getScenarioObjectType(), ship);
    EXPECT_EQ(scene.scenarioObjectList.value("b")->getScenarioObjectType(), nullptr);
    EXPECT_EQ(scene.scenarioObjectList.value("c")->getScenarioObjectType(), nullptr);
    EXPECT_EQ(scene.scenarioObjectList.value("d")->getScenarioObjectType(), nullptr);

    // Both objects exist already, and object_type is not applied to an existing object. So a keeps
    // ship although boat is declared, and c stays without a type although this file now gives one.
    ASSERT_TRUE(readScenario(scene, "<scenario><object object_id=\"a\" object_type=\"boat\"/>"
                                    "<object object_id=\"c\" object_type=\"boat\"/></scenario>"));
    EXPECT_EQ(scene.scenarioObjectList.value("a")->getScenarioObjectType(), ship);
    EXPECT_EQ(scene.scenarioObjectList.value("c")->getScenarioObjectType(), nullptr);
}

TEST(ScenarioReader, OneIdentifierNamesOneObjectEvenTheEmptyOne) {
    TestScene scene;
    // An element without object_id counts as having the empty identifier, so the first two
    // elements describe one object and the last two another: four elements, two objects. Their
    // fields are merged, and the second element adds to the first without clearing it.
    ASSERT_TRUE(readScenario(scene, "<scenario><object object_type=\"t\"><colour>red</colour>"
                                    "</object><object><size>2</size></object>"
                                    "<object object_id=\"x\"><a>1</a></object>"
                                    "<object object_id=\"x\" object_type=\"u\"><b>2</b></object>"
                                    "</scenario>"));
    EXPECT_EQ(scene.made, 2);
    EXPECT_EQ(idsOf(scene), ",x");
    EXPECT_EQ(fieldTexts(scene.scenarioObjectList.value("")), "colour=red,object_id=,size=2");
    EXPECT_EQ(fieldTexts(scene.scenarioObjectList.value("x")), "a=1,b=2,object_id=x");
    EXPECT_EQ(scene.scenarioObjectList.value("x")->getScenarioObjectID(), "x");
}

TEST(ScenarioReader, FieldTextsRecordWhatTheFileSaid) {
    TestScene scene;
    ASSERT_TRUE(readScenario(scene, "<scenario><object object_id=\"a\" extra=\"ignored\">"
                                    "<colour>red</colour><colour>blue</colour>"
                                    "<translation>1:2</translation><object_id>other</object_id>"
                                    "<note>  spaced  </note><empty/><!-- comment --><?pi x?>"
                                    "</object></scenario>"));
    ScenarioObject* a = scene.scenarioObjectList.value("a");
    // Of two colour elements the last wins, white space is kept, an empty element gives an empty
    // text, and comments and processing instructions leave no trace. The attribute extra is not
    // recorded. The translation "1:2" is kept as text, though with two parts it does not move the
    // vector.
    EXPECT_EQ(fieldTexts(a), "colour=blue,empty=,note=  spaced  ,object_id=other,translation=1:2");
    EXPECT_EQ(a->getScenarioObjectID(), "a") << "an object_id child changes only the field text";
    EXPECT_EQ(scene.recording("a")->vector("translation"), (std::array<float, 3>{0, 0, 0}));
}

TEST(ScenarioReader, InfoEntriesAreAddedOrReplacedButNeverCleared) {
    TestScene scene;
    ASSERT_TRUE(readScenario(scene, "<scenario><terrain>a.dem</terrain><title>One</title>"
                                    "<title>Two</title></scenario>"));
    EXPECT_EQ(infoOf(scene), "terrain=a.dem,title=Two");
    // The empty title element replaces the text "Two" by an empty one and does not remove the
    // entry. The terrain entry, which this file does not mention, keeps its value.
    ASSERT_TRUE(readScenario(scene, "<scenario><author>me</author><title/></scenario>"));
    EXPECT_EQ(infoOf(scene), "author=me,terrain=a.dem,title=");
}

TEST(ScenarioReader, FindsObjectsByTheirOwnIdentifier) {
    TestScene scene;
    ASSERT_TRUE(readScenario(scene, "<scenario><object object_id=\"b\"/><object object_id=\"a\"/>"
                                    "<object object_id=\"c\"/></scenario>"));
    ScenarioObject* a = scene.scenarioObjectList.value("a");
    ScenarioObject* b = scene.scenarioObjectList.value("b");
    EXPECT_EQ(scene.findScenarioObject("a"), a);
    EXPECT_EQ(scene.findScenarioObject("A"), nullptr);
    EXPECT_EQ(scene.findScenarioObject("nothing"), nullptr);

    // Changes only the identifier inside the object; its key in the list stays b. The search goes
    // by the object's own identifier, so the two lookups that follow give opposite results.
    b->setScenarioObjectID("renamed");
    EXPECT_EQ(scene.findScenarioObject("renamed"), b);
    EXPECT_EQ(scene.findScenarioObject("b"), nullptr) << "the key does not count";
    // Now the objects under the keys b and c both call themselves "c". The search goes through the
    // list in key order and stops at the first match, so it returns the object under b. The list
    // itself still has the keys a, b and c.
    b->setScenarioObjectID("c");
    EXPECT_EQ(scene.findScenarioObject("c"), b) << "of two, the one with the smaller key";
    EXPECT_EQ(idsOf(scene), "a,b,c");
}

// Vector elements.

struct VectorCase {
    const char* name;
    const char* text;
    // Whether the text has exactly three parts separated by colons. A trailing colon opens an
    // empty fourth part, so "1:2:3:" does not qualify, while "::" does, with three empty parts.
    // When this is false, value is not used and the vector must stay as it was.
    bool sets;
    // Compared exactly, without a tolerance, so an entry has to be the very float the reader
    // arrives at. A part that is no number counts as 0 and does not spoil the others: "1.2.3:4:5"
    // gives 0, 4, 5.
    std::array<float, 3> value;
};

// The parameter pairs an element name with a table row, so each of the 16 rows runs for
// translation, scale and velocity, which makes 48 tests.
class ScenarioVectors : public ::testing::TestWithParam<std::tuple<const char*, VectorCase>> {};

TEST_P(ScenarioVectors, ThreePartsSetTheVectorAndTheTextIsAlwaysKept) {
    const std::string element = std::get<0>(GetParam());
    const VectorCase& c = std::get<1>(GetParam());
    // What a new object holds before any text is applied: a scale of 1 on each axis, and 0 for
    // translation and velocity. A text that does not have three parts must leave exactly this.
    const std::array<float, 3> start =
        element == "scale" ? std::array<float, 3>{1, 1, 1} : std::array<float, 3>{0, 0, 0};
    // These numbers differ from the starting values and from every row of the table, so a vector
    // left alone can be told from one that was reset or partly written.
    const std::array<float, 3> earlier{7, 8, 9};
    const QString tag = QString::fromStdString(element);
    auto document = [&](const QString& text) {
        // Passing both strings to a single arg() call replaces the placeholders in one pass, so a
        // percent sign in text would not be taken for another placeholder. The text is inserted
        // unescaped and must be free of markup characters.
        return QString("<scenario><object object_id=\"o\"><%1>%2</%1></object></scenario>")
            .arg(tag, text)
            .toUtf8();
    };

    // A new object.
    TestScene fresh;
    ASSERT_TRUE(readScenario(fresh, document(c.text)));
    EXPECT_EQ(fresh.recording("o")->vector(element), c.sets ? c.value : start);
    EXPECT_EQ(fresh.recording("o")->getFieldValueList()->value(tag), c.text);

    // An object that had a value already.
    TestScene known;
    ASSERT_TRUE(readScenario(known, document("7:8:9")));
    // This reading finds the object made by the line before. With a text such as "1:2" the field
    // text becomes "1:2" while the vector stays at 7, 8, 9, so afterwards the two need not agree.
    ASSERT_TRUE(readScenario(known, document(c.text)));
    EXPECT_EQ(known.recording("o")->vector(element), c.sets ? c.value : earlier);
    EXPECT_EQ(known.recording("o")->getFieldValueList()->value(tag), c.text);
}

// clang-format off
const VectorCase vectorCases[] = {
    {"TwoParts",                     "1:2", false, {}},
    {"FourPartsTrailingColon",       "1:2:3:", false, {}},
    {"Three",                        "4:5:6", true, {4, 5, 6}},
    {"EmptyMiddlePart",              "1::3", true, {1, 0, 3}},
    {"EmptyText",                    "", false, {}},
    {"OnlyColons",                   "::", true, {0, 0, 0}},
    {"NotNumbers",                   "a:b:c", true, {0, 0, 0}},
    {"CommaIsNoDecimalPoint",        "1,5:2:3", true, {0, 2, 3}},
    {"DecimalsExponentsSignsSpaces", " 1.5 :-2e1:+0.25", true, {1.5f, -20, 0.25f}},
    {"NegativeAndZeroScale",         "-1:0:-0.5", true, {-1, 0, -0.5f}},
    {"HexIsNoNumber",                "0x10:1:1", true, {0, 1, 1}},
    {"PointsAtEitherEnd",            ".5:-.25:5.", true, {0.5f, -0.25f, 5}},
    {"FifteenDigits",                "0.1:123456789012345:-0.00000000000001", true, {float(0.1), float(123456789012345.0), float(-1e-14)}},
    {"SixteenDigitsAndExponents",    "1234567890123456:0.3333333333333333:7e-3", true, {float(1234567890123456.0), float(0.3333333333333333), float(7e-3)}},
    {"SignsAndPointsAlone",          "-:.:+", true, {0, 0, 0}},
    {"TwoPoints",                    "1.2.3:4:5", true, {0, 4, 5}},
};
// clang-format on

// Each case for each of the three vector elements, named element_case.
INSTANTIATE_TEST_SUITE_P(Table, ScenarioVectors,
                         ::testing::Combine(::testing::Values("translation", "scale", "velocity"),
                                            ::testing::ValuesIn(vectorCases)),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and requires them to be unique. The result looks like
                             // scale_TwoParts.
                             return std::string(std::get<0>(info.param)) + "_" +
                                    std::get<1>(info.param).name;
                         });

TEST(ScenarioReader, NumbersUseAPointWhateverTheLocale) {
    const QLocale previous;
    // German writes the decimal point as a comma. A reader that followed the default locale would
    // take "2,5" as 2.5 and misread "1.5"; the expected vector 1.5, 0, -0.25 holds only if the
    // point is the one decimal sign.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // setlocale() returns a pointer into storage that a later call may overwrite, so the name is
    // copied into a string before the next line changes the locale. If the German locale is not
    // installed, that call fails and changes nothing, and only Qt's default is then German.
    const std::string numeric = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); // where installed
    TestScene scene;
    const bool ok = readScenario(scene, "<scenario><object object_id=\"o\">"
                                        "<translation>1.5:2,5:-0.25</translation></object>"
                                        "</scenario>");
    // Both locales are put back before the first assertion. ASSERT_TRUE returns from the test when
    // it fails, and later tests in the same process would otherwise go on with German settings.
    std::setlocale(LC_NUMERIC, numeric.c_str());
    QLocale::setDefault(previous);
    ASSERT_TRUE(ok);
    EXPECT_EQ(scene.recording("o")->vector("translation"), (std::array<float, 3>{1.5f, 0, -0.25f}));
}

// Failures.

struct FailureCase {
    const char* name;
    const char* document;
    // The message is followed by a line break and the position. The column counts the characters
    // consumed on that line: a root "<scene>" is rejected at column 7, just after its closing
    // bracket.
    const char* error; // the whole error string
    // Depends on how far the reading came. If it fails at or before the root element, old and z
    // both stay. Once the root is accepted, objects not named before the error are destroyed: in
    // MismatchedTagInsideAnObject old is named only after the bad tag, so "n,z" remains.
    const char* ids;   // objects afterwards
    // The entry keep=1 survives every failure. Entries read before the error are added to it,
    // including the one whose text was broken off: "a.dem" is stored although its element holds a
    // child.
    const char* info;  // info entries afterwards
};

class ScenarioFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ScenarioFailures, ResultMessagePositionAndWhatIsKept) {
    const FailureCase& c = GetParam();
    TestScene scene;
    // The state each failing document meets: two objects, one of them with a field, and one info
    // entry. The rows of the table refer to these names.
    ASSERT_TRUE(readScenario(scene, "<scenario><object object_id=\"old\"/>"
                                    "<object object_id=\"z\"><colour>red</colour></object>"
                                    "<keep>1</keep></scenario>"));
    QPointer<ScenarioObject> z = scene.scenarioObjectList.value("z");
    EXPECT_FALSE(readScenario(scene, c.document));
    EXPECT_EQ(scene.errorString().toStdString(), c.error);
    EXPECT_EQ(idsOf(scene).toStdString(), c.ids);
    EXPECT_EQ(infoOf(scene).toStdString(), c.info);
    if (scene.scenarioObjectList.contains("z")) {
        EXPECT_EQ(scene.scenarioObjectList.value("z"), z.data())
            << "a kept object is the same object";
    }
    // Whatever the reading left in the list must still be alive and owned by the scene. An entry
    // for a destroyed object, or an object made but not handed to the scene, would break this.
    for (ScenarioObject* object : scene.scenarioObjectList)
        EXPECT_EQ(object->parent(), &scene);
}

// clang-format off
const FailureCase failureCases[] = {
    {"EmptyDocument",                 "", "Premature end of document.\nLine 1, column 0", "old,z", "keep=1"},
    {"WhiteSpaceOnly",                "\n  \n", "Premature end of document.\nLine 3, column 0", "old,z", "keep=1"},
    {"RootScene",                     "<scene><object object_id=\"a\"/></scene>", "The file is not an Scenario file.\nLine 1, column 7", "old,z", "keep=1"},
    {"RootCaseMatters",               "<?xml version=\"1.0\"?>\n<Scenario/>", "The file is not an Scenario file.\nLine 2, column 11", "old,z", "keep=1"},
    {"NotWellFormedBeforeTheRoot",    "<?xml version=\"1.0\"?>\n<<scenario/>", "Expected '?', '!', or '[a-zA-Z]', but got '<'.\nLine 2, column 2", "old,z", "keep=1"},
    {"MismatchedTagInsideAnObject",   "<scenario>\n<object object_id=\"z\"><translation>1:2:3</translation></object>\n<object object_id=\"n\"><scale>2:2:2</scale></objec>\n<object object_id=\"old\"/></scenario>", "Opening and ending tag mismatch.\nLine 3, column 50", "n,z", "keep=1"},
    {"EndsInsideAnObject",            "<scenario><object object_id=\"z\"><colour>blue", "Premature end of document.\nLine 1, column 44", "z", "keep=1"},
    {"InfoEntryHoldingAChildElement", "<scenario><object object_id=\"z\"/><title>new</title><terrain>a.dem<b/></terrain><object object_id=\"old\"/><object object_id=\"late\"/></scenario>", "Expected character data.\nLine 1, column 69", "z", "keep=1,terrain=a.dem,title=new"},
    {"FieldHoldingAChildElement",     "<scenario><object object_id=\"n\"><colour>red<x/></colour></object><object object_id=\"z\"/></scenario>", "Expected character data.\nLine 1, column 47", "n", "keep=1"},
    {"VectorHoldingAChildElement",    "<scenario><object object_id=\"z\"><scale>1:<b/>2:3</scale></object></scenario>", "Expected character data.\nLine 1, column 45", "z", "keep=1"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, ScenarioFailures, ::testing::ValuesIn(failureCases), CaseName());

struct CutTextCase {
    const char* name;
    const char* document;
    const char* fields; // the field texts of object o afterwards
    // A new object's scale is 1, 1, 1. "2:2:2" broken off by a child has its three parts and is
    // applied; "1:" has only two, so the scale keeps its starting value although the text is
    // stored.
    std::array<float, 3> scale;
    const char* info;
};

class ScenarioCutTexts : public ::testing::TestWithParam<CutTextCase> {};

// A child element ends a text; what was read up to it is kept, and then the reading ends.
TEST_P(ScenarioCutTexts, TheTextReadUpToTheChildIsKept) {
    const CutTextCase& c = GetParam();
    TestScene scene;
    StreamCapture err(2);
    EXPECT_FALSE(readScenario(scene, c.document));
    // Only the beginning is compared, because the line and column that follow differ from case to
    // case.
    EXPECT_TRUE(scene.errorString().startsWith("Expected character data.\n"))
        << qPrintable(scene.errorString());
    ASSERT_TRUE(scene.scenarioObjectList.contains("o"));
    // What comes after the child is lost. In Field the later size element leaves no entry, and in
    // FieldEmptyBeforeChild the colour is stored as an empty text because "red" stands behind the
    // child.
    EXPECT_EQ(fieldTexts(scene.scenarioObjectList.value("o")).toStdString(), c.fields);
    EXPECT_EQ(scene.recording("o")->vector("scale"), c.scale);
    EXPECT_EQ(infoOf(scene).toStdString(), c.info);
}

// clang-format off
const CutTextCase cutTextCases[] = {
    {"Field",                 "<scenario><object object_id=\"o\"><colour>red<x/></colour><size>2</size></object></scenario>", "colour=red,object_id=o", {1, 1, 1}, ""},
    {"FieldEmptyBeforeChild", "<scenario><object object_id=\"o\"><colour><x/>red</colour></object></scenario>", "colour=,object_id=o", {1, 1, 1}, ""},
    {"VectorOfThreeParts",    "<scenario><object object_id=\"o\"><colour>red</colour><scale>2:2:2<b/></scale></object></scenario>", "colour=red,object_id=o,scale=2:2:2", {2, 2, 2}, ""},
    {"VectorOfTwoParts",      "<scenario><object object_id=\"o\"><scale>1:<b/>2:3</scale></object></scenario>", "object_id=o,scale=1:", {1, 1, 1}, ""},
    {"InfoEntry",             "<scenario><object object_id=\"o\"/><title>Harbour<i>x</i></title><late>no</late></scenario>", "object_id=o", {1, 1, 1}, "title=Harbour"},
    {"TerrainName",           "<scenario><object object_id=\"o\"/><terrain>x.dem<b/></terrain></scenario>", "object_id=o", {1, 1, 1}, "terrain=x.dem"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, ScenarioCutTexts, ::testing::ValuesIn(cutTextCases), CaseName());

TEST(ScenarioReader, ANewReadingClearsAnEarlierError) {
    TestScene scene;
    ASSERT_FALSE(readScenario(scene, "<scene/>"));
    ASSERT_TRUE(readScenario(scene, "<scenario/>"));
    // After a success the string is not empty: the message part is, but the position follows, here
    // the end of the 11 characters of "<scenario/>". Callers have to go by the returned bool and
    // not by whether this string is empty.
    EXPECT_EQ(scene.errorString(), "\nLine 1, column 11");
}

TEST(ScenarioReaderDeathTest, ReadingOffItsElementStopsWithTheCondition) {
    // The block runs in a child process that has to die, and its standard error is matched against
    // the pattern, which is why the parentheses are escaped. The scene is made inside the block,
    // so nothing of it reaches the test process.
    EXPECT_DEATH(
        {
            TestScene scene;
            scene.standOnRoot("<object/>");
            scene.readScenario();
        },
        "scene: readScenario: precondition failed: xml_reader.isStartElement\\(\\) && "
        "xml_reader.name\\(\\) == \"scenario\"");
    // The mirror image: the root is now the element that readScenario() would accept, while
    // readScenarioObject() requires an object element.
    EXPECT_DEATH(
        {
            TestScene scene;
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
    ASSERT_TRUE(readScenario(*loaded.scene,
                             "<scenario><object object_id=\"b\" object_type=\"ship\">"
                             "<translation>1:2:3</translation><colour>red</colour></object>"
                             "<title>T</title><object object_id=\"a\"/></scenario>"));
    // The first four lines appear while the elements are read, so b comes before a as in the file.
    // The dump follows in key order, a before b, with each object's fields sorted. The line break
    // before scenarioObject belongs to that message and does not start a new entry. An absent type
    // prints as nothing after "object a: ".
    EXPECT_EQ(debug.lines(), (QStringList{"object b: ship", "Scene::createSceneObject()",
                                          "object a: ", "Scene::createSceneObject()",
                                          "\nscenarioObject:a", "object_id:a", "\nscenarioObject:b",
                                          "colour:red", "object_id:b", "translation:1:2:3"}));
}

TEST(ScenarioReaderPlugin, TheTerrainEntryIsLoadedWheneverItIsSet) {
    StageDir stage;
    // All the blocks below share this scene and build on one another, because the terrain entry
    // stays in the info list between readings. Each has its own capture, so a count covers one
    // reading only.
    LoadedScene loaded("basicstage");
    ASSERT_NE(loaded.scene, nullptr);
    {
        DebugCapture debug;
        // An empty terrain element stores an empty name, and an empty name is not loaded.
        ASSERT_TRUE(readScenario(*loaded.scene, "<scenario><terrain/></scenario>"));
        EXPECT_TRUE(debug.lines().filter("load terrain").isEmpty());
    }
    {
        DebugCapture debug;
        readScenario(*loaded.scene, "<scenario><terrain>maps/none.dem</terrain></scenario>");
        // This test writes no such height map. The name is tried again at each later reading that
        // gets past the root element, unlike an unchanged map that was loaded, which
        // AnUnchangedHeightMapIsLoadedOnce shows to be skipped.
        EXPECT_EQ(debug.lines().count("load terrain: maps/none.dem"), 1);
    }
    {
        // A later scenario without the element loads the same map again.
        DebugCapture debug;
        readScenario(*loaded.scene, "<scenario><object object_id=\"a\"/></scenario>");
        EXPECT_EQ(debug.lines().count("load terrain: maps/none.dem"), 1);
    }
    {
        // So does a reading that stops at an error.
        DebugCapture debug;
        EXPECT_FALSE(readScenario(*loaded.scene, "<scenario><object object_id=\"a\">"));
        EXPECT_EQ(debug.lines().count("load terrain: maps/none.dem"), 1);
    }
    {
        DebugCapture debug;
        // The terrain entry from the blocks above is still held, but a wrong root element ends the
        // reading before the terrain is looked at.
        EXPECT_FALSE(readScenario(*loaded.scene, "<scene/>"));
        EXPECT_TRUE(debug.lines().filter("load terrain").isEmpty());
    }
    {
        // A name broken off by a child element is loaded as far as it was read.
        DebugCapture debug;
        EXPECT_FALSE(readScenario(*loaded.scene,
                                  "<scenario><terrain>maps/cut.dem<b/></terrain></scenario>"));
        EXPECT_EQ(debug.lines().count("load terrain: maps/cut.dem"), 1);
    }
}

// A live feed's documents name the same height map again and again: unchanged, it is loaded
// and reported once, and the grid stays; changed or another file, it is loaded again.
TEST(ScenarioReaderTerrain, AnUnchangedHeightMapIsLoadedOnce) {
    StageDir stage;
    // Four equal profiles of four samples, rising by one from height. The files start at 10, 20
    // and 30, so their ranges do not overlap, and the one sample compared at the end tells whose
    // contents are in the grid.
    auto dem = [](int height) {
        DemFixture fixture;
        for (int i = 0; i < 4; ++i)
            fixture.profiles << QVector<int>{height, height + 1, height + 2, height + 3};
        return fixture.bytes();
    };
    const QString path = stage.write("maps/harbour.dem", dem(10));
    stage.write("maps/other.dem", dem(30));
    const QDateTime then = QDateTime::fromSecsSinceEpoch(1500000000);
    // Sets the modification time without touching the contents. ReadWrite matters: opening the
    // file with WriteOnly would empty it. A failing ASSERT leaves only this lambda and not the
    // test, though the failure is still recorded.
    auto setModified = [&](const QDateTime& time) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
    };
    setModified(then);
    TestScene scene;
    struct Step {
        const char* name;
        std::function<void()> before;
        // Null stands for a scenario without a terrain element, which falls back on the entry kept
        // from the reading before.
        const char* terrain;
        bool loaded;
        float sample;
    };
    // The steps run in order on one scene. After "same stamp" the file holds 20 while the grid
    // still shows 10; "touched" moves the time on by one second and so brings in 20. "back to the
    // first" loads a file that has not changed since, because another map was loaded in between.
    const Step steps[] = {
        {"first", [] {}, "maps/harbour.dem", true, 10},
        {"same file", [] {}, "maps/harbour.dem", false, 10},
        {"entry kept from before", [] {}, nullptr, false, 10},
        // Other samples, written in place with the same size and time: taken for unchanged.
        {"same stamp", [&] { stage.write("maps/harbour.dem", dem(20)), setModified(then); },
         "maps/harbour.dem", false, 10},
        {"touched", [&] { setModified(then.addSecs(1)); }, "maps/harbour.dem", true, 20},
        {"another file", [] {}, "maps/other.dem", true, 30},
        {"back to the first", [] {}, "maps/harbour.dem", true, 20},
    };
    for (const Step& step : steps) {
        step.before();
        const QByteArray document = step.terrain ? QByteArray("<scenario><terrain>") +
                                                       step.terrain + "</terrain></scenario>"
                                                 : QByteArray("<scenario/>");
        DebugCapture debug;
        std::string errors;
        {
            // Standard error is captured only around the reading, and its text is copied out
            // before the capture ends, so the checks below can use it and their own output is not
            // caught.
            StreamCapture err(2);
            ASSERT_TRUE(readScenario(scene, document)) << step.name;
            errors = err.text();
        }
        EXPECT_EQ(debug.lines().filter("load terrain").size(), step.loaded ? 1 : 0) << step.name;
        // The grid report goes to standard error, with the 4 of the generated map. It must appear
        // exactly when a load is expected; a skipped load has to leave standard error empty, as
        // checked next.
        EXPECT_EQ(errors.find("mapRow = 4") != std::string::npos, step.loaded) << step.name;
        if (!step.loaded) {
            EXPECT_EQ(errors, "") << step.name;
        }
        EXPECT_EQ(scene.terrain.sample(1, 0), step.sample) << step.name;
    }
}

// Destroyed pointed and selected objects.

TEST(ScenarioReaderSelection, DestroyingTheSelectedObjectDropsItAndSaysSo) {
    GLWindow window;
    // The context has to be current before initializeScene() and stay so through the picking and
    // drawing at the end. The window is declared before the scene and therefore outlives it.
    ASSERT_TRUE(window.makeCurrent());
    TestScene scene;
    scene.initializeScene();
    int changes = 0;
    QObject::connect(&scene, &Scene::sceneSelectionChanged, [&] { ++changes; });
    ASSERT_TRUE(readScenario(scene, "<scenario><object object_id=\"a\"/>"
                                    "<object object_id=\"b\"/></scenario>"));
    // Both pointers are set directly, without a pick pass or a click, and assigning them emits no
    // signal. So changes counts only what the reading causes.
    scene.selectedScenarioObject = scene.scenarioObjectList.value("a");
    scene.pointedScenarioObject = scene.scenarioObjectList.value("a");

    ASSERT_TRUE(readScenario(scene, "<scenario><object object_id=\"b\"/></scenario>"));
    EXPECT_EQ(scene.getSelectedScenarioObject(), nullptr);
    EXPECT_EQ(scene.pointedScenarioObject.data(), nullptr);
    // The destroyed object was both pointed at and selected, yet the signal comes once, for the
    // selection. Losing the pointed object emits nothing of its own, as the next test shows.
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
    TestScene scene;
    int changes = 0;
    QObject::connect(&scene, &Scene::sceneSelectionChanged, [&] { ++changes; });
    ASSERT_TRUE(readScenario(scene, "<scenario><object object_id=\"a\"/>"
                                    "<object object_id=\"b\"/></scenario>"));
    ScenarioObject* b = scene.scenarioObjectList.value("b");
    // The selection is on the object that stays and the pointer on the one that goes, so only the
    // pointer may be cleared.
    scene.selectedScenarioObject = b;
    scene.pointedScenarioObject = scene.scenarioObjectList.value("a");
    ASSERT_TRUE(readScenario(scene, "<scenario><object object_id=\"b\"/></scenario>"));
    EXPECT_EQ(scene.pointedScenarioObject.data(), nullptr);
    EXPECT_EQ(scene.getSelectedScenarioObject(), b);
    EXPECT_EQ(changes, 0);

    // A reading that keeps both changes neither.
    scene.pointedScenarioObject = b;
    ASSERT_TRUE(readScenario(scene, "<scenario><object object_id=\"b\"/></scenario>"));
    EXPECT_EQ(scene.pointedScenarioObject.data(), b);
    EXPECT_EQ(scene.getSelectedScenarioObject(), b);
    EXPECT_EQ(changes, 0);
}

// The bundled examples.

class BundledExample : public ::testing::TestWithParam<const char*> {};

TEST_P(BundledExample, ThePluginReadsItsDefinitionAndScenarioCleanly) {
    const QString name = GetParam();
    const QString dir = examples + "/" + name;
    const QString previous = QDir::currentPath();
    // readSceneDefinition() is given no path, so the process stands in the example's directory
    // while the definition and the scenario are read. The old directory is put back before the
    // results are checked.
    ASSERT_TRUE(QDir::setCurrent(dir));
    LoadedScene loaded(name);
    ASSERT_NE(loaded.scene, nullptr);
    QStringList lines;
    std::string errors;
    bool ok = false;
    {
        DebugCapture debug;
        StreamCapture err(2);
        // The definition comes first because objects take their type when they are created. Read
        // the other way round, the objects would stay without a type and the check on typeOf()
        // below would fail.
        loaded.scene->readSceneDefinition();
        QFile file(dir + "/scenario.xml");
        // If the file cannot be opened, ok stays false and the assertion after the block reports
        // it.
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
    // The line after the info heading must not be the next heading already, which would mean that
    // the info list is empty.
    EXPECT_NE(lines.value(info + 1), "sceneDefinition scenarioObjectTypeList:");
    // The type dump lies between these two headings, which bound the search below. If the commands
    // heading were absent, commandsAt would be -1, the loop would not run, and the check for at
    // least three types would fail.
    const int typesAt = lines.indexOf("sceneDefinition scenarioObjectTypeList:");
    const int commandsAt = lines.indexOf("sceneDefinition commandVector:");
    int types = 0;
    for (int i = typesAt + 1; i < commandsAt; ++i) {
        if (!lines[i].startsWith("scenarioObjectType:"))
            continue;
        ++types;
        bool forward = false, property = false;
        // Looks through the lines of one type, up to the next type or the end of the section, so a
        // command or property of one type is not credited to another.
        for (int j = i + 1; j < commandsAt && !lines[j].startsWith("scenarioObjectType:"); ++j) {
            // The number after "Command" is that of a type's command, such as "Command 2: name =
            // forward, type = 0". The scene's own commands print without a number and cannot
            // match.
            forward = forward || lines[j].contains(QRegularExpression("^Command \\d+: name = "
                                                                      "forward, type = 0$"));
            property = property || lines[j].startsWith("Property 0: ");
        }
        EXPECT_TRUE(forward && property) << qPrintable(lines[i]);
    }
    EXPECT_GE(types, 3);

    // A few dozen objects, each of a type the definition declares, some of them moving.
    const QMap<QString, QObject*> objects = loaded.objects();
    EXPECT_GE(objects.size(), 24);
    int moving = 0;
    for (QObject* object : objects) {
        // A type name that the definition does not declare leaves the object without a type, so
        // this catches a misspelt object_type in the example.
        EXPECT_NE(hostcall::typeOf(object), nullptr) << qPrintable(hostcall::idOf(object));
        QMap<QString, QString>* fields = hostcall::fieldsOf(object);
        ASSERT_NE(fields, nullptr);
        EXPECT_TRUE(fields->contains("translation") && fields->contains("scale"));
        // A comparison of texts and not of numbers: only exactly "0:0:0" counts as standing still,
        // while "0.0:0:0" would count as moving.
        if (fields->contains("velocity") && fields->value("velocity") != "0:0:0")
            ++moving;
    }
    EXPECT_GE(moving, 5);
}

TEST_P(BundledExample, TheHostReadsItWithoutAnError) {
    const QString dir = examples + "/" + GetParam();
    QTemporaryDir out;
    // Runs the host with the same stage and scenario. The picture goes to the temporary directory,
    // which is removed with out at the end of the test.
    const HostRun run =
        runHost({"--stage", GetParam(), "--stage-dir", dir, "--scenario", dir + "/scenario.xml",
                 "--size", "64x48", "--output", out.filePath("frame.png")});
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    // The messages are checked apart from the exit code, so a run that prints an error and still
    // returns 0 fails too.
    EXPECT_FALSE(run.err.contains("ERROR")) << qPrintable(run.err);
    EXPECT_FALSE(run.err.contains("Error")) << qPrintable(run.err);
    EXPECT_FALSE(run.err.contains("cannot read scenario")) << qPrintable(run.err);
}

// Each value serves as the name of a plug-in and as the name of its directory under examples, so
// the two have to match when a stage is added. It is also the name of the test.
INSTANTIATE_TEST_SUITE_P(AllStages, BundledExample,
                         ::testing::Values("basicstage", "motionstage", "earthstage"),
                         [](const auto& info) { return std::string(info.param); });

TEST(ScenarioReaderHost, ReportsABrokenScenarioWithMessageLineAndColumn) {
    StageDir stage;
    // The third line is broken: four spaces, "<scale>", "1:1:1" and "</scal>" add up to 4 + 7 + 5
    // + 7 = 23 characters, which is the column expected below. The host has to pass on the
    // reader's message and position unchanged.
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
