// Replay: a recording's frames played on a scene through the frame loop, as the run made them.
#ifndef REPLAY_H
#define REPLAY_H

#include <QString>
#include <functional>
#include <memory>

#include "recording/recordingfile.h"
#include "rendering/framelistener.h"

class FrameLoop;
class SceneInterface;

// Each frame: the calls up to the pick pass, the step with the recorded time step, eyes and
// wand screen, the calls from the pick pass to the update in the update's place, the rest
// after it. The pictures the run wrote from its kept frames are written again, through
// writePicture, and the overlay it showed is shown again. It is the source of the frame's
// calls as the frame loop's first listener.
class Replay : public FrameListener {
  public:
    enum Result { Frame, End, Failed };

    Replay(RecordingReader* reader, SceneInterface* scene, FrameLoop* loop)
        : reader(reader), scene(scene), loop(loop) {}

    // Called with a recorded picture's path; false stops the replay.
    void setPictureWriter(std::function<bool(const QString& path)> write) {
        writePicture = std::move(write);
    }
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
    bool lastKept() const { return frame.keep; }
    int frames() const { return reader->framesRead(); }
    double time() const { return reader->time(); }

    bool frameEyes(Eyes* eyes) override;
    void beforeUpdate() override;
    void afterUpdate() override;

  private:
    bool hostCalls(QString* error);

    RecordingReader* reader;
    SceneInterface* scene;
    FrameLoop* loop;
    std::function<bool(const QString&)> writePicture;
    std::function<OverlayText(const OverlayText&)> overlayFilter;
    bool done = false;
    // The frame under way, and how far its calls have been made.
    RecordedFrame frame;
    std::unique_ptr<SceneCallReplay> calls;
    int hostSeen = 0;
    bool playing = false;
    bool diverged = false;
    QString failure;
    OverlayText overlay;
};

#endif
