// ContextFrame: one OpenGL context's share of a frame (set-up, pick pass, drawing, swap).
#ifndef CONTEXTFRAME_H
#define CONTEXTFRAME_H

#include <QElapsedTimer>
#include <QImage>

#include "geometry/projection.h"
#include "rendering/overlay.h"

class RenderView;
class SceneInterface;

// It touches only its own context and runs on the thread that has it current; number counts
// the contexts from 1.
class ContextFrame {
  public:
    // A screen in eye coordinates, drawn once per eye as its stereo mode says.
    ContextFrame(RenderView* view, const ScreenView& screen, int number);
    // A wall for an eye at the origin: the projection's perspective turned by its heading.
    ContextFrame(RenderView* view, const Projection& projection, int number);

    // A wall of --contexts: its screen follows its window's size, as tall as the field of view
    // and as wide as the window makes it. Other screens keep their aspect when the window's
    // size changes, with black bars.
    void followWindow(double fovy, double heading);
    // The window's framebuffer size for the following frames; set from the update thread
    // between frames.
    void setSurface(const QSize& pixels);
    // Where the screen is drawn in the surface (pixels from the top left).
    QRect screenArea() const { return area; }

    // Makes the context current on the calling thread and sets it up for the scene.
    bool initialize(SceneInterface* scene);
    // The pick pass, before this context's frame: it draws into the back buffer.
    bool pick(SceneInterface* scene);
    // Draws the frame; keepImage keeps a copy of it for image().
    bool draw(SceneInterface* scene, bool keepImage);
    // Shows the drawn frame.
    bool swap();
    // What the host paints over the following frames (nothing when not shown); set from the
    // update thread between frames.
    void setOverlay(const OverlayText& text) { overlay = text; }
    // The objects' labels, painted into every eye's picture of the following frames (none when
    // empty); set from the update thread between frames.
    void setLabels(const QVector<OverlayLabel>& list) { labels = list; }
    // Where the eyes are for the following frames; set from the update thread between frames.
    void setEyes(const Eyes& at) { eyes = at; }
    const ScreenView& screen() const { return screenView; }
    // The screen whose projection the pick pass uses when the wand's screen is drawn by
    // another process (null: this context's own); set from the update thread between frames.
    void setPickScreen(const ScreenView* screen);

    QImage image() const { return kept; }
    // The time the last frame's drawing and swap took here, in seconds.
    double drawSeconds() const { return lastDraw; }
    RenderView* view() const { return renderView; }
    int number() const { return contextNumber; }

  private:
    bool makeCurrent();
    // Loads the projection from eye into part of the surface (OpenGL pixels).
    void loadEye(const double eye[3], const QRect& part);
    // Draws the scene for the eye into part, then the labels as that eye sees them.
    void drawEye(SceneInterface* scene, const double eye[3], const QRect& part);
    // The part of the screen's area (OpenGL pixels) that eye 0 or 1 is drawn into.
    QRect eyeArea(int eye) const;
    // Black over the whole surface, where the screen's area leaves bars.
    void clearBars();
    // Draws the scene once for each eye of the stereo mode.
    void drawEyes(SceneInterface* scene);
    void beginFirstFrame();
    // With the overlay on, a shown window says that the first frame is being drawn, before
    // the scene's first drawing in this context (the pick pass or the frame) begins.
    void showFirstFrameNotice();

    RenderView* renderView;
    ScreenView screenView;
    QSize surface;  // the framebuffer's size
    QSize designed; // the size the screen was made for
    QRect area;     // the screen's part of the surface, from the top left
    bool follows = false;
    Projection wall;
    bool pickElsewhere = false;
    ScreenView pickView;
    Eyes eyes;
    int contextNumber;
    bool started = false;
    bool firstDrawn = false;
    bool noticeShown = false;
    OverlayText overlay;
    QVector<OverlayLabel> labels;
    LabelImages labelImages;
    QElapsedTimer firstFrame;
    QImage kept;
    double lastDraw = 0;
};

#endif
