// Replay: one recorded frame's calls applied around the frame loop's pick pass and update.
#include "recording/replay.h"

#include "base/escape.h"
#include "rendering/frameloop.h"

// Handles the host's values that have come up since the last call. hostSeen keeps the place, so
// the call before the pick pass and the one after the update each take only what is new to them.
// Names other than these three are passed over.
bool Replay::hostCalls(QString* error) {
    const QVector<SceneCall>& host = calls->hostCalls();
    for (; hostSeen < host.size(); ++hostSeen) {
        const SceneCall& call = host[hostSeen];
        if (call.text == recordedhost::picture) {
            const QString path = QString::fromUtf8(call.data);
            // Without a writePicture function the recorded pictures are skipped, which is not a
            // failure.
            if (writePicture && !writePicture(path)) {
                *error =
                    QStringLiteral("cannot write the recorded picture %1").arg(escapedText(path));
                return false;
            }
        } else if (call.text == recordedhost::overlay) {
            if (!recordedhost::decodeOverlay(call.data, &overlay)) {
                *error = QStringLiteral("frame %1 holds an overlay that cannot be read")
                             .arg(reader->framesRead());
                return false;
            }
            refreshOverlay();
        } else if (call.text == recordedhost::labels) {
            QVector<OverlayLabel> labels;
            if (!recordedhost::decodeLabels(call.data, &labels)) {
                *error = QStringLiteral("frame %1 holds labels that cannot be read")
                             .arg(reader->framesRead());
                return false;
            }
            loop->setLabels(labels);
        }
    }
    return true;
}

// The recorded overlay is kept as it was and the filter works on it each time, so this can be
// called again without filtering twice.
void Replay::refreshOverlay() {
    loop->setOverlay(overlayFilter ? overlayFilter(overlay) : overlay);
}

bool Replay::frameEyes(Eyes* eyes) {
    // Outside a replayed step the recorded eyes are not offered.
    if (!playing)
        return false;
    *eyes = frame.eyes;
    return true;
}

void Replay::beforeUpdate() {
    if (playing)
        calls->applyUntil(SceneCall::Update, &diverged);
}

void Replay::afterUpdate() {
    if (!playing)
        return;
    // KindCount stands for no call to stop at, so everything left in the frame is applied.
    calls->applyUntil(SceneCall::KindCount, &diverged);
    // This function cannot return an error, so it is left in failure, which step() examines once
    // the loop's step is over.
    if (failure.isEmpty())
        hostCalls(&failure);
}

// Plays one frame in three parts: the calls up to the pick pass here, those up to the update in
// beforeUpdate(), and the rest in afterUpdate(), the last two during loop->step(). After the end
// or after damage, further calls return End.
Replay::Result Replay::step(QString* error) {
    if (done)
        return End;
    const RecordingReader::Result read = reader->next(&frame);
    // Each frame has its own list of host values, so the place in it starts again at 0.
    hostSeen = 0;
    diverged = false;
    failure.clear();
    if (read == RecordingReader::End) {
        // The pictures written from the last frame, and what came after it.
        done = true;
        calls = std::make_unique<SceneCallReplay>(scene, reader->callsAfterTheEnd());
        calls->applyUntil(SceneCall::KindCount, &diverged);
        return hostCalls(error) ? End : Failed;
    }
    if (read == RecordingReader::Damaged) {
        done = true;
        *error = reader->error();
        return Failed;
    }
    const int number = reader->framesRead();
    calls = std::make_unique<SceneCallReplay>(scene, frame.calls);
    // The input up to the pick pass, and the pictures of the frame before.
    if (!calls->applyUntil(SceneCall::Pick, &diverged)) {
        *error = QStringLiteral("recorded frame %1 has no pick pass").arg(number);
        return Failed;
    }
    // Must come before the loop's step, while the last kept images are still those of the frame
    // before.
    if (!hostCalls(error))
        return Failed;
    // Lets the recorded eyes and calls through for this one step only.
    playing = true;
    const bool stepped = loop->step(frame.deltaTime, frame.keep, frame.wandScreen, &failure);
    playing = false;
    if (!stepped || !failure.isEmpty()) {
        *error = failure;
        return Failed;
    }
    // Looked at last, because any of the frame's three parts can set it.
    if (diverged) {
        *error = QStringLiteral("frame %1: the scene read a scenario document otherwise than "
                                "the recorded run did")
                     .arg(number);
        return Failed;
    }
    return Frame;
}
