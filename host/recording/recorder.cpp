// Recorder: opening the recording, one block per frame, the end block.
#include "recording/recorder.h"

#include "base/report.h"
#include "calls/recordingscene.h"
#include "rendering/frameloop.h"

// The path is kept for the messages of finish(), which may come long after this call.
bool Recorder::open(const QString& file, const RecordingHeader& header, QString* error) {
    path = file;
    calls->setKeepFrames(true);
    return writer.open(file, header, error);
}

// Each value is encoded and compared with the bytes last recorded, so a frame that changes nothing
// adds no host call. Neither encoding is ever empty (no labels still gives a count of four bytes),
// so the first frame records both and a replay starts from known values.
void Recorder::afterUpdate() {
    // A hidden overlay's changing lines (the frame rate) show nowhere.
    const OverlayText& text = loop->overlay();
    const QByteArray bytes = recordedhost::encodeOverlay(text.shown ? text : OverlayText());
    if (bytes != lastOverlay) {
        lastOverlay = bytes;
        calls->recordHost(recordedhost::overlay, bytes);
    }
    // The labels likewise, which the run's own keys and script lines switch.
    const QByteArray labels = recordedhost::encodeLabels(loop->labels());
    if (labels != lastLabels) {
        lastLabels = labels;
        calls->recordHost(recordedhost::labels, labels);
    }
}

void Recorder::pictureWritten(const QString& file) {
    if (recordPictures)
        calls->recordHost(recordedhost::picture, file.toUtf8());
}

void Recorder::beforeSwap() {
    RecordedFrame frame;
    // Taken before the check, so that a run which has stopped recording still collects its calls
    // every frame.
    frame.calls = calls->takeFrame();
    if (failed || !writer.isOpen())
        return;
    frame.deltaTime = loop->stepDeltaTime();
    frame.keep = loop->keepingImages();
    frame.wandScreen = loop->stepWand();
    frame.eyes = loop->stepEyes();
    QString error;
    if (!writer.writeFrame(frame, &error)) {
        failed = true;
        reportFailure(error + QStringLiteral("; the run goes on unrecorded"));
    }
}

// A file that was never opened counts as success. After a failed frame the writer is still open,
// so the end block is attempted, but the result stays false because frames are missing.
bool Recorder::finish(QString* error) {
    if (!writer.isOpen()) {
        if (failed)
            *error = QStringLiteral("recording %1 is incomplete").arg(path);
        return !failed;
    }
    const int frames = writer.frames();
    if (!writer.finish(calls->takeFrame(), error))
        return false;
    reportLines({QStringLiteral("recorded %1 frames in %2 (%3 bytes)")
                     .arg(frames)
                     .arg(path)
                     .arg(writer.bytes())});
    if (failed)
        *error = QStringLiteral("recording %1 is incomplete").arg(path);
    return !failed;
}
