// Recorder: a run's frames, as the scene's recording gives their calls, written to a recording.
#ifndef RECORDER_H
#define RECORDER_H

#include <QString>

#include "recording/recordingfile.h"

class FrameLoop;
class RecordingScene;

// Takes every call the run makes on its scene, frame by frame, from the same recording of
// calls that a cluster run broadcasts, and writes each frame once it has been updated, with
// its time step, the eyes and the wand's screen the frame loop used.
class Recorder {
  public:
    Recorder(RecordingScene* calls, const FrameLoop* loop) : calls(calls), loop(loop) {}

    bool open(const QString& path, const RecordingHeader& header, QString* error);
    // The overlay the next frames show, recorded in its place among the calls.
    void overlay(const OverlayText& text);
    // A picture written from the last kept frame.
    void picture(const QString& path);
    // The frame under way has been updated and drawn: it goes to the file. A failure to
    // write is said once and recording stops; the run goes on.
    void frameDone();
    // The end block; says what was recorded. False when the file could not be completed.
    bool finish(QString* error);

  private:
    RecordingScene* calls;
    const FrameLoop* loop;
    RecordingWriter writer;
    QString path;
    QByteArray lastOverlay;
    bool failed = false;
};

#endif
