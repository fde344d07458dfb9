// Viewer: the screens as the scene's eye coordinates see them, the tracked head and its eyes.
#ifndef VIEWER_H
#define VIEWER_H

#include <QSize>

#include "config/screenlayout.h"
#include "geometry/projection.h"

// It turns tracker space into eye coordinates, places the eyes from the head's pose, finds
// the screen the wand points through and the wand under a screen's pixel.
class Viewer {
  public:
    // One wall straight ahead with the host's default perspective.
    Viewer();
    explicit Viewer(const ScreenLayout& layout);

    const ScreenLayout& layout() const { return screenLayout; }
    int screens() const { return screenLayout.screens.size(); }
    // The head's pose in tracker space; it moves every screen's projection from the next frame.
    void setHead(const HeadPose& pose) { screenLayout.head = pose; }
    const HeadPose& head() const { return screenLayout.head; }
    // The eyes in eye coordinates: eye_separation apart along the head's right axis.
    Eyes eyes() const;
    // A screen's corners in eye coordinates made anew (a wall whose window changed its size).
    void setEyeCorners(int screen, const ScreenCorners& at) { corners[screen] = at; }
    // A screen as its context draws it, with the host's clipping distances in eye units.
    ScreenView screenView(int screen, double zNear, double zFar) const;

    // The screen that the line from the point between the eyes through point (eye
    // coordinates) meets, the nearest when several do; -1 when none does.
    int screenMetBy(const float point[3]) const;
    // The wand under a pixel of screen (framebuffer pixels from the top left of a surface of
    // surface pixels; in stereo, of either eye's part): on the line from the point between
    // the eyes through the pixel's centre, distance in front of the eye along the screen's
    // normal.
    void wandForPixel(int screen, double x, double y, const QSize& surface, double distance,
                      float wand[3]) const;

  private:
    ScreenLayout screenLayout;
    QVector<ScreenCorners> corners; // in eye coordinates
};

#endif
