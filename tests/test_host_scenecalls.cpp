// Tests of a frame's recorded scene calls: encoding, refusing bytes that are not a log, and
// replaying them on a second scene so that both end the same.
#include <QBuffer>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

#include "casename.h"
#include "calls/recordingscene.h"
#include "calls/scenecalls.h"
#include "scenarioobject.h"
#include "testscene.h"

namespace {

// Object "a" starts at x = 1 with a velocity of 1 along x, and "b" has no velocity. The replay
// test relies on these numbers for its expected position.
const QByteArray document = "<scenario><object object_id=\"a\"><translation>1:2:3</translation>"
                            "<velocity>1:0:0</velocity></object>"
                            "<object object_id=\"b\"><translation>0:0:-5</translation></object>"
                            "</scenario>";

// Sets the kind alone. The other fields keep the defaults of SceneCall, and a test fills in those
// it needs.
SceneCall call(SceneCall::Kind kind) {
    SceneCall made;
    made.kind = kind;
    return made;
}

// One call of every kind, with texts and bytes that a careless encoding would mangle.
SceneCallLog everyKind() {
    SceneCallLog log;
    // Runs up to KindCount, so a kind added ahead of it in the enum is covered without a change
    // here.
    for (int kind = 0; kind < SceneCall::KindCount; ++kind) {
        SceneCall made = call(SceneCall::Kind(kind));
        made.state = kind % 2;
        made.flag = -kind * 1000;
        // The numbers are picked to show a loss of precision or range: 0.1 has no exact binary
        // form, -1e300 does not fit a float, and the flags above are negative, such as -3000 for
        // kind 3.
        made.value[0] = 0.1 * kind;
        made.value[1] = -1e300;
        made.value[2] = kind;
        made.text = QStringLiteral("näme %1 \u2603").arg(kind);
        // The length is passed because the bytes begin with a nul, where a plain C string would
        // end. Kind 0 repeats them zero times and so covers empty data.
        made.data = QByteArray("\0\xff\n", 3).repeated(kind);
        log.append(made);
    }
    return log;
}

// An object that is not in the scene gives NaN, which is unequal even to itself. Comparing two
// scenes that both lack the object therefore fails instead of passing unnoticed.
std::array<float, 3> translationOf(TestScene& scene, const QString& id) {
    ScenarioObject* object = scene.scenarioObjectList.value(id);
    if (!object)
        return {NAN, NAN, NAN};
    return {object->getXTranslation(), object->getYTranslation(), object->getZTranslation()};
}

} // namespace

TEST(SceneCalls, EveryKindComesBackAsItWasWritten) {
    const SceneCallLog log = everyKind();
    SceneCallLog decoded;
    QString error;
    ASSERT_TRUE(SceneCallLog::decode(log.encode(), &decoded, &error)) << error.toStdString();
    // The sizes are asserted first because the loop indexes both lists by the same number.
    ASSERT_EQ(decoded.calls().size(), log.calls().size());
    for (int i = 0; i < log.calls().size(); ++i)
        EXPECT_TRUE(decoded.calls()[i] == log.calls()[i]) << "call " << i;
    // An empty log is a valid one. It is decoded into the log that still holds every kind, so
    // decoding has to replace the old calls, not add to them.
    EXPECT_TRUE(SceneCallLog::decode(SceneCallLog().encode(), &decoded, &error));
    EXPECT_TRUE(decoded.isEmpty());
}

struct RefusedCase {
    const char* name;
    // Takes the bytes by value, so each row spoils its own copy. Numbers are stored high byte
    // first: 0x7f at byte 6, the top of the count, claims over two billion calls, and byte 10 is
    // the first call's kind.
    std::function<QByteArray(QByteArray)> spoil; // from a good log's bytes
    const char* reason;
};

class RefusedLogs : public ::testing::TestWithParam<RefusedCase> {};

// The target log holds one Pick beforehand. A decoder that wrote calls into it while still reading
// would leave a different log behind when it fails later on, as with CutShort or BytesAfter.
TEST_P(RefusedLogs, AreRefusedWithTheReasonAndLeaveTheOldLog) {
    const QByteArray good = everyKind().encode();
    SceneCallLog kept;
    kept.append(call(SceneCall::Pick));
    QString error;
    EXPECT_FALSE(SceneCallLog::decode(GetParam().spoil(good), &kept, &error));
    EXPECT_TRUE(error.contains(GetParam().reason)) << error.toStdString();
    ASSERT_EQ(kept.calls().size(), 1);
    EXPECT_EQ(kept.calls()[0].kind, SceneCall::Pick);
}

// The layout: tag (4 bytes), version (2), count (4), then each call: kind (1), ...
// clang-format off
const RefusedCase refusedCases[] = {
    {"Empty",          [](QByteArray) { return QByteArray(); },                    "wrong tag"},
    {"WrongTag",       [](QByteArray b) { b[0] = 'X'; return b; },                 "wrong tag"},
    {"LaterVersion",   [](QByteArray b) { b[5] = 2; return b; },                   "layout version 2"},
    {"CountPastBytes", [](QByteArray b) { b[6] = 0x7f; return b; },                "calls claimed in"},
    {"CutShort",       [](QByteArray b) { return b.left(b.size() - 3); },          "cut short"},
    {"UnknownKind",    [](QByteArray b) { b[10] = char(SceneCall::KindCount); return b; }, "unknown kind"},
    {"BytesAfter",     [](QByteArray b) { return b + "x"; },                       "after the last call"},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Table, RefusedLogs, ::testing::ValuesIn(refusedCases), CaseName());

TEST(SceneCalls, AReplayedFrameLeavesTheSecondSceneAsTheFirst) {
    TestScene first, second;
    // Calls made on the recording reach the first scene at once and are logged as well, so the
    // first scene is the reference that the replay has to match.
    RecordingScene recording(&first);
    // QBuffer works on the array it is pointed at and needs one that is not const, hence the copy,
    // which has to outlive the buffer.
    QByteArray bytes = document;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    ASSERT_TRUE(recording.readScene(&buffer));
    recording.setKeyboardModifiers(Qt::ShiftModifier);
    // The key is held during the first update and released before the second, so the replay has to
    // keep the order of key changes and updates.
    recording.setKeyState(Qt::Key_Up, true);
    recording.moveViewPosition(1, 2, 3);
    recording.rotateViewDirection(10, 20, 0);
    recording.setWandPosition(0.5f, -0.25f, -2);
    recording.setSimulationMode(true);
    recording.updateScene(0.5);
    recording.setKeyState(Qt::Key_Up, false);
    recording.updateScene(0.25);

    SceneCallLog sent;
    QString error;
    // The log goes through its encoded bytes, so what the second scene replays is what survives
    // encoding.
    ASSERT_TRUE(SceneCallLog::decode(recording.take().encode(), &sent, &error));
    EXPECT_TRUE(recording.take().isEmpty()) << "a take starts a new log";
    SceneCallReplay replay(&second, sent);
    bool diverged = false;
    // No call has the kind KindCount, so the replay runs to the end of the log and returns null.
    EXPECT_EQ(replay.applyUntil(SceneCall::KindCount, &diverged), nullptr);
    EXPECT_FALSE(diverged);

    EXPECT_EQ(second.scenarioObjectList.keys(), first.scenarioObjectList.keys());
    for (const QString& id : first.scenarioObjectList.keys())
        EXPECT_EQ(translationOf(second, id), translationOf(first, id)) << id.toStdString();
    // x = 1 + 1 * (0.5 + 0.25) = 1.75, which a float holds exactly. Without this check, two scenes
    // that both stood still would also compare as equal.
    EXPECT_EQ(translationOf(first, "a")[0], 1.75f) << "the simulation moved the object";
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(second.viewPosition[i], first.viewPosition[i]) << i;
        EXPECT_EQ(second.viewDirection[i], first.viewDirection[i]) << i;
        EXPECT_EQ(second.wandPosition[i], first.wandPosition[i]) << i;
    }
    EXPECT_TRUE(second.simulationMode);
}

// The log holds a wand, a pick, a host call and an update, in that order. Each applyUntil goes on
// from where the last one stopped and hands back the next call of the kind asked for.
TEST(SceneCalls, AReplayStopsWhereEachNodeDoesItsOwnPart) {
    TestScene scene;
    SceneCallLog log;
    SceneCall wand = call(SceneCall::Wand);
    wand.value[0] = 3;
    log.append(wand);
    log.append(call(SceneCall::Pick));
    SceneCall head = call(SceneCall::Host);
    head.text = "head";
    head.value[1] = 1.5;
    log.append(head);
    SceneCall update = call(SceneCall::Update);
    update.value[0] = 0.125;
    log.append(update);

    SceneCallReplay replay(&scene, log);
    const SceneCall* stop = replay.applyUntil(SceneCall::Pick);
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->kind, SceneCall::Pick);
    EXPECT_EQ(scene.wandPosition[0], 3.0f) << "the wand is set before the pick pass";
    // The host call comes after the pick, so it has not been reached yet. The next stretch of the
    // replay passes it and collects it for the caller.
    EXPECT_TRUE(replay.hostCalls().isEmpty());
    stop = replay.applyUntil(SceneCall::Update);
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->value[0], 0.125);
    ASSERT_EQ(replay.hostCalls().size(), 1);
    EXPECT_EQ(replay.hostCalls()[0].text, "head");
    // The one update was already handed back, so the replay goes on behind it, finds the log at
    // its end and returns null.
    EXPECT_EQ(replay.applyUntil(SceneCall::Update), nullptr);
}

TEST(SceneCalls, ADocumentThatReadsDifferentlyHereIsADivergence) {
    TestScene scene;
    SceneCallLog log;
    SceneCall read = call(SceneCall::ReadScene);
    // The document breaks off inside a tag, so this scene cannot read it, while the log says that
    // the read succeeded. The divergence is that mismatch between the two results.
    read.data = "<scenario><object";
    read.state = true; // the recording node read it
    log.append(read);
    SceneCallReplay replay(&scene, log);
    // Starts as false, so a true afterwards can only have come from the replay.
    bool diverged = false;
    replay.applyUntil(SceneCall::KindCount, &diverged);
    EXPECT_TRUE(diverged);
}
