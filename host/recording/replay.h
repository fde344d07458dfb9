// Replay: a recording's frames played on a scene through the frame loop, as the run made them.
#ifndef REPLAY_H
#define REPLAY_H

#include <QString>
#include <functional>

#include "recording/recordingfile.h"

class FrameLoop;
class SceneInterface;

// Each frame: the calls up to the pick pass, the step with the recorded time step, eyes and
// wand screen, the calls from the pick pass to the update in the update's place, the rest
// after it. The pictures the run wrote from its kept frames are written again, through
// writePicture, and the overlay it showed is shown again.
class Replay {
  public:
    enum Result { Frame, End, Failed };

    Replay(RecordingReader* reader, SceneInterface* scene, FrameLoop* loop)
        : reader(reader), scene(scene), loop(loop) {}

    // Called with a recorded picture's path; false stops the replay.
    void setPictureWriter(std::function<bool(const QString& path)> write) {
        writePicture = std::move(write);
    }
    // Whether every frame keeps its images (for a video), besides those the run kept.
    void setKeepEveryFrame(bool keep) { keepAll = keep; }
    // Changes the recorded overlay before it is shown (the window adds its time bar).
    void setOverlayFilter(std::function<OverlayText(const OverlayText&)> filter) {
        overlayFilter = std::move(filter);
    }

    // Plays the next frame. End after the last whole frame; Failed with *error when the
    // recording is damaged there, the scene reads a document otherwise than the run did,
    // or a context or a picture fails.
    Result step(QString* error);
    // Shows the last overlay again through the filter (after the filter's input changed).
    void refreshOverlay();
    // Whether the last frame played kept its images as the run did.
    bool lastKept() const { return lastFrame.keep; }
    int frames() const { return reader->framesRead(); }
    double time() const { return reader->time(); }

  private:
    bool hostCalls(const QVector<SceneCall>& calls, int* seen, QString* error);

    RecordingReader* reader;
    SceneInterface* scene;
    FrameLoop* loop;
    std::function<bool(const QString&)> writePicture;
    std::function<OverlayText(const OverlayText&)> overlayFilter;
    bool keepAll = false;
    bool done = false;
    RecordedFrame lastFrame;
    OverlayText overlay;
};

#endif
