// ClusterSync: keeping every process's scene in step, frame by frame, in a cluster run.
#ifndef CLUSTERSYNC_H
#define CLUSTERSYNC_H

#include <QString>
#include <QVector>
#include <functional>
#include <memory>

#include "calls/scenecalls.h"
#include "geometry/projection.h"
#include "rendering/framelistener.h"

class ClusterLink;
class FrameLoop;
class RecordingScene;
class SceneInterface;

// Each frame rank 0 sends the calls it made on its scene in two parts: before its pick pass,
// the input since the last frame with the time step, the eyes, the wand's screen and whether
// images are kept, so that every rank runs its pick pass at the same time; after its update,
// the calls made from the pick pass to the update's end. Every other rank makes the same
// calls on its own scene, in the same order, and runs the pick pass and the drawing in its
// own contexts. Once all have drawn, each rank sends rank 0
// what it can see of its scene (the selected object and where it is); rank 0 compares them
// and lets every rank swap. A failure or divergence ends the whole job with a line that says
// which rank and what. It does all of this as the frame's listener, which the run adds last,
// so that the calls that the other listeners make after an update go with the frame.
class ClusterSync : public FrameListener {
  public:
    // Until the first frame is shown, the waits allow at least firstFrameTimeout: setting up
    // the contexts and compiling the first frame's display lists take long on software
    // OpenGL, and not alike on every process; from then on timeout (seconds). recording:
    // on rank 0, the scene that records its calls (scene itself); nullptr on the others.
    ClusterSync(ClusterLink* link, FrameLoop* loop, SceneInterface* scene,
                RecordingScene* recording, double timeout);
    static constexpr double firstFrameTimeout = 600;

    // Other ranks: frames as rank 0 sends them until it ends the run; writePicture writes
    // this rank's kept images under a name rank 0 used. Returns the exit status.
    int follow(std::function<bool(const QString& path)> writePicture);

    // Other ranks: the eyes rank 0 sent for the frame.
    bool frameEyes(Eyes* eyes) override;
    // Rank 0, before every pick pass: sends the frame's input.
    void beforePick() override;
    // Other ranks: rank 0's calls from its pick pass to its update, made up to the update.
    void beforeUpdate() override;
    // Rank 0: sends the calls made since the input; other ranks make the rest of rank 0's.
    void afterUpdate() override;
    // Every rank, once its contexts have drawn: the digests go to rank 0, and every rank
    // swaps once rank 0 has found them alike.
    void beforeSwap() override;
    // A picture written by rank 0 from the images of its last kept frame: every rank writes
    // its own screens' at the same time, under the same name.
    void pictureWritten(const QString& path) override;
    // Rank 0, at the end of the run: tells the others, with the calls made since, and says
    // what the broadcasts took.
    void sessionEnds() override;

    // Rank 0: what the frames' broadcasts took, for the report at the end of a run.
    QString summary() const;

  private:
    [[noreturn]] void fail(const QString& error);
    void send(QByteArray* message, const QString& what);
    // Other ranks: rank 0's next message, and the calls it holds.
    QByteArray receive(const QString& what);
    SceneCallLog decodeCalls(const QByteArray& calls);
    QByteArray digest() const;

    ClusterLink* link;
    FrameLoop* loop;
    SceneInterface* scene;
    RecordingScene* recording = nullptr;
    // Other ranks: the frame under way, as rank 0 sent it.
    Eyes followedEyes;
    SceneCallLog rest;
    std::unique_ptr<SceneCallReplay> replayRest;
    int frame = 0;
    bool diverged = false;
    double timeout; // the job's own, from the first frame's swap on
    qint64 sentBytes = 0;
    qint64 sentNanoseconds = 0;
    int sentFrames = 0;
};

#endif
