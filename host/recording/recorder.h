// Recorder: a run's frames, as the scene's recording gives their calls, written to a recording.
#ifndef RECORDER_H
#define RECORDER_H

#include <QString>

#include "recording/recordingfile.h"
#include "rendering/framelistener.h"

class FrameLoop;
class RecordingScene;

// Takes every call the run makes on its scene, frame by frame, from the same recording of
// calls that a cluster run broadcasts, and writes each frame once it has been drawn, with
// its time step, the eyes and the wand's screen the frame loop used. As the frame's
// listener it comes after those that make calls (the input, the menu, the live feed, the
// overlay) and before the cluster.
class Recorder : public FrameListener {
  public:
    // recordPictures: the pictures a script writes are recorded here (a cluster run's rank 0
    // records them itself, for the other processes).
    Recorder(RecordingScene* calls, const FrameLoop* loop, bool recordPictures)
        : calls(calls), loop(loop), recordPictures(recordPictures) {}

    bool open(const QString& path, const RecordingHeader& header, QString* error);
    // The end block; says what was recorded. False when the file could not be completed or
    // a frame could not be written.
    bool finish(QString* error);

    // The overlay the frame shows, recorded in its place among the calls when it changed.
    void afterUpdate() override;
    // The frame under way goes to the file. A failure to write is said once and recording
    // stops; the run goes on.
    void beforeSwap() override;
    void pictureWritten(const QString& path) override;

  private:
    RecordingScene* calls;
    const FrameLoop* loop;
    bool recordPictures;
    RecordingWriter writer;
    QString path;
    QByteArray lastOverlay;
    QByteArray lastLabels;
    bool failed = false;
};

#endif
