// Overlay: the host's text over a frame (status, help panel) and the first frame's notice.
#ifndef OVERLAY_H
#define OVERLAY_H

#include <QHash>
#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

// What the overlay shows in one frame; made on the update thread, painted in every context.
struct OverlayText {
    bool shown = false;
    QStringList status; // the status panel's lines, top left
    bool helpShown = false;
    QString helpTitle;
    QStringList help;    // the help panel's lines, bottom right
    QStringList notices; // short lines of what just happened, bottom left, newest last
    QRectF menu;         // the open menu's pixels: a panel over any of them yields to it
};

// An object's label: its text and the object's place in the viewer's eye coordinates.
struct OverlayLabel {
    QString text;
    double eye[3] = {0, 0, 0};
};

// Label pictures by their text, kept by one context between frames.
using LabelImages = QHash<QString, QImage>;

// The panels' places in a picture of that many pixels, for the text given.
QRect statusPanelRect(const QSize& pixels, const OverlayText& text);
QRect helpPanelRect(const QSize& pixels, const OverlayText& text);
QRect noticePanelRect(const QSize& pixels, const OverlayText& text);

// Paints the overlay with a QPainter on the current context's framebuffer, after the scene's
// frame. Every OpenGL state the painter touches is put back, so the next frame is the same.
void paintOverlay(const QSize& pixels, const OverlayText& text);

// Paints the labels into area (OpenGL pixels, from the lower left) of the current
// framebuffer as the eye at eye sees them through projection (eye coordinates to clip
// coordinates): each the same size at any distance, above its object, fainter further away,
// the nearer first where two would overlap. It keeps to the scissor, colour mask and draw
// buffer that the eye's drawing left, and puts back every other state it touches.
void paintLabels(const QVector<OverlayLabel>& labels, const double projection[16],
                 const double eye[3], const QRect& area, LabelImages* images);

// Clears the current framebuffer and paints a one-line notice in its middle (state put back
// as by paintOverlay).
void paintNotice(const QSize& pixels, const QString& notice);

#endif
