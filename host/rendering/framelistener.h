// FrameListener: what a feature of the run does at each of the frame's hook points.
#ifndef FRAMELISTENER_H
#define FRAMELISTENER_H

#include <QString>

#include "geometry/projection.h"

// A feature that takes part in every frame: the input and the menu, the live feed, the
// overlay status, the cluster. The run adds one to the frame loop only when it is enabled;
// the loop calls every hook on its own thread (the scene's update thread), in the order the
// listeners were added, except sessionEnds. One step of the loop, in order:
//   frameEyes      asked first, before anything is drawn: the first listener that knows
//                  where the eyes are in this frame says so; without one they stay
//   beforePick     once the frame's eyes and the wand's screen are set, before the pick
//                  pass (rank 0 of a cluster sends the frame's input here)
//   (pick pass, in the wand's context)
//   beforeUpdate   right before the scene's update (the live feed's documents go in here)
//   (the scene's update)
//   afterUpdate    right after it, before any context draws (rank 0 of a cluster sends the
//                  frame's calls here, so it comes last)
//   (every context draws)
//   beforeSwap     once all have drawn, before any swaps (a cluster compares its ranks)
//   (every context swaps)
// and outside the steps:
//   pictureWritten a picture has been written from the last kept frame's images
//   sessionEnds    once, after the session's last frame, the listeners added last first:
//                  a feature's farewells and its closing line
// Every hook does nothing unless a listener says otherwise.
class FrameListener {
  public:
    virtual ~FrameListener() = default;

    virtual bool frameEyes(Eyes* /*eyes*/) { return false; }
    virtual void beforePick() {}
    virtual void beforeUpdate() {}
    virtual void afterUpdate() {}
    virtual void beforeSwap() {}
    virtual void pictureWritten(const QString& /*path*/) {}
    virtual void sessionEnds() {}
};

#endif
