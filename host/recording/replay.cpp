// Replay: one recorded frame's calls applied around the frame loop's pick pass and update.
#include "recording/replay.h"

#include "rendering/frameloop.h"

bool Replay::hostCalls(const QVector<SceneCall>& calls, int* seen, QString* error) {
    for (; *seen < calls.size(); ++*seen) {
        const SceneCall& call = calls[*seen];
        if (call.text == recordedhost::picture) {
            const QString path = QString::fromUtf8(call.data);
            if (writePicture && !writePicture(path)) {
                *error =
                    QStringLiteral("cannot write the recorded picture %1").arg(printable(path));
                return false;
            }
        } else if (call.text == recordedhost::overlay) {
            if (!recordedhost::decodeOverlay(call.data, &overlay)) {
                *error = QStringLiteral("frame %1 holds an overlay that cannot be read")
                             .arg(reader->framesRead());
                return false;
            }
            refreshOverlay();
        }
    }
    return true;
}

void Replay::refreshOverlay() {
    loop->setOverlay(overlayFilter ? overlayFilter(overlay) : overlay);
}

Replay::Result Replay::step(QString* error) {
    if (done)
        return End;
    RecordedFrame frame;
    const RecordingReader::Result read = reader->next(&frame);
    if (read == RecordingReader::End) {
        // The pictures written from the last frame, and what came after it.
        SceneCallReplay calls(scene, reader->callsAfterTheEnd());
        bool diverged = false;
        int seen = 0;
        calls.applyUntil(SceneCall::KindCount, &diverged);
        done = true;
        return hostCalls(calls.hostCalls(), &seen, error) ? End : Failed;
    }
    if (read == RecordingReader::Damaged) {
        *error = reader->error();
        return Failed;
    }
    const int number = reader->framesRead();
    bool diverged = false;
    int seen = 0;
    SceneCallReplay calls(scene, frame.calls);
    // The input up to the pick pass, and the pictures of the frame before.
    if (!calls.applyUntil(SceneCall::Pick, &diverged)) {
        *error = QStringLiteral("recorded frame %1 has no pick pass").arg(number);
        return Failed;
    }
    if (!hostCalls(calls.hostCalls(), &seen, error))
        return Failed;
    QString failure;
    bool hooksFailed = false;
    loop->setEyesSource([&frame] { return frame.eyes; });
    loop->setUpdateHooks([&] { calls.applyUntil(SceneCall::Update, &diverged); },
                         [&] {
                             calls.applyUntil(SceneCall::KindCount, &diverged);
                             hooksFailed = !hostCalls(calls.hostCalls(), &seen, &failure);
                         });
    const bool stepped =
        loop->step(frame.deltaTime, frame.keep || keepAll, frame.wandScreen, &failure);
    loop->setUpdateHooks({}, {});
    loop->setEyesSource({});
    lastFrame = frame;
    if (!stepped || hooksFailed) {
        *error = failure;
        return Failed;
    }
    if (diverged) {
        *error = QStringLiteral("frame %1: the scene read a scenario document otherwise than "
                                "the recorded run did")
                     .arg(number);
        return Failed;
    }
    return Frame;
}
