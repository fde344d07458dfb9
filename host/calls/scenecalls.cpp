// SceneCalls: encoding, decoding and replaying a frame's calls on a scene.
#include "calls/scenecalls.h"

#include <QBuffer>
#include <QDataStream>

#include "sceneinterface.h"

namespace {
// The stream starts with this tag and the version of its layout.
constexpr quint32 logTag = 0x53434c47; // "SCLG"
// Must change whenever the fields or their order in encode() and decode() do, since decode()
// refuses every other version.
constexpr quint16 logVersion = 1;
} // namespace

// Compares all fields, also those that the kind does not use. The numbers are compared exactly, so
// a call that holds a NaN is not equal even to itself.
bool SceneCall::operator==(const SceneCall& other) const {
    return kind == other.kind && state == other.state && flag == other.flag &&
           value[0] == other.value[0] && value[1] == other.value[1] && value[2] == other.value[2] &&
           text == other.text && data == other.data;
}

QByteArray SceneCallLog::encode() const {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Fixes how Qt's types are written, whatever Qt version runs; decode() has to set the same
    // one.
    out.setVersion(QDataStream::Qt_5_15);
    out << logTag << logVersion << quint32(log.size());
    for (const SceneCall& call : log) {
        // The order of the fields is the layout: decode() reads them back in exactly this order.
        out << quint8(call.kind) << call.state << call.flag << call.value[0] << call.value[1]
            << call.value[2] << call.text << call.data;
    }
    return bytes;
}

bool SceneCallLog::decode(const QByteArray& bytes, SceneCallLog* result, QString* error) {
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_5_15);
    quint32 tag = 0;
    quint16 version = 0;
    quint32 count = 0;
    in >> tag >> version >> count;
    // Input shorter than the 10 bytes of the header fails here as well, through the stream's
    // status.
    if (in.status() != QDataStream::Ok || tag != logTag) {
        *error = QStringLiteral("not a frame's calls (wrong tag)");
        return false;
    }
    if (version != logVersion) {
        *error = QStringLiteral("frame calls of layout version %1, this host reads %2")
                     .arg(version)
                     .arg(logVersion);
        return false;
    }
    // Each call takes at least its fixed fields, so a count the bytes cannot hold is refused
    // before anything is reserved for it.
    constexpr int smallestCall = 1 + 1 + 4 + 3 * 8 + 4 + 4;
    // The fixed fields take 38 bytes, so 86 bytes allow at most 86 / 38 = 2 calls and a count of 3
    // is refused. The header is included in the size, so this is only an upper bound; the loop
    // finds calls that are cut short. It also keeps the count within an int for reserve().
    if (count > quint32(bytes.size() / smallestCall)) {
        *error = QStringLiteral("%1 calls claimed in %2 bytes").arg(count).arg(bytes.size());
        return false;
    }
    // Filled apart from *result, which stays as it was when a later check fails.
    SceneCallLog log;
    log.log.reserve(int(count));
    for (quint32 i = 0; i < count; ++i) {
        SceneCall call;
        quint8 kind = 0;
        in >> kind >> call.state >> call.flag >> call.value[0] >> call.value[1] >> call.value[2] >>
            call.text >> call.data;
        if (in.status() != QDataStream::Ok) {
            *error = QStringLiteral("call %1 of %2 is cut short").arg(i + 1).arg(count);
            return false;
        }
        // Checked before the cast, so that the replay meets no value outside the enum.
        if (kind >= SceneCall::KindCount) {
            *error = QStringLiteral("call %1 is of unknown kind %2").arg(i + 1).arg(kind);
            return false;
        }
        call.kind = SceneCall::Kind(kind);
        log.log.append(call);
    }
    // Bytes left over mean that the count and the content disagree, so the whole log is refused.
    if (!in.atEnd()) {
        *error =
            QStringLiteral("%1 bytes after the last call").arg(bytes.size() - in.device()->pos());
        return false;
    }
    *result = log;
    return true;
}

// Moves next past the stop call before returning it, so the following call resumes behind it. With
// Key, Pick, Wand, Update, stopping at Pick applies Key, and then stopping at Update applies Wand.
// The pointer returned points into the log, which is held by reference and must outlive the replay
// unchanged.
const SceneCall* SceneCallReplay::applyUntil(SceneCall::Kind stop, bool* diverged) {
    const QVector<SceneCall>& calls = log.calls();
    while (next < calls.size()) {
        const SceneCall& call = calls[next++];
        if (call.kind == stop)
            return &call;
        switch (call.kind) {
        case SceneCall::SimulationMode:
            scene->setSimulationMode(call.state);
            break;
        case SceneCall::Modifiers:
            scene->setKeyboardModifiers(Qt::KeyboardModifiers(call.flag));
            break;
        case SceneCall::Key:
            scene->setKeyState(Qt::Key(call.flag), call.state);
            break;
        case SceneCall::Button:
            scene->setButtonState(call.text, call.state);
            break;
        case SceneCall::Move:
            scene->moveViewPosition(float(call.value[0]), float(call.value[1]),
                                    float(call.value[2]));
            break;
        case SceneCall::Rotate:
            scene->rotateViewDirection(float(call.value[0]), float(call.value[1]),
                                       float(call.value[2]));
            break;
        case SceneCall::Wand:
            scene->setWandPosition(float(call.value[0]), float(call.value[1]),
                                   float(call.value[2]));
            break;
        case SceneCall::Command:
            scene->processCommand(call.text);
            break;
        case SceneCall::ReadScene: {
            // QBuffer needs a byte array it may modify, and the log is const, hence the copy.
            QByteArray document = call.data;
            QBuffer buffer(&document);
            buffer.open(QIODevice::ReadOnly);
            // The flag is only ever set, not cleared, so one variable can gather the result of
            // several calls if it starts as false. The replay goes on after a divergence.
            if (scene->readScene(&buffer) != call.state && diverged)
                *diverged = true;
            break;
        }
        // Reached only when the caller stops at another kind; the pick then runs here on the
        // scene, as the update does below.
        case SceneCall::Pick:
            scene->updatePointedScenarioObject();
            break;
        case SceneCall::Update:
            scene->updateScene(call.value[0]);
            break;
        case SceneCall::Host:
            // Does not touch the scene. The list grows over successive calls and keeps the log's
            // order, so later values stand behind earlier ones.
            host.append(call);
            break;
        case SceneCall::KindCount:
            break;
        }
    }
    return nullptr;
}
