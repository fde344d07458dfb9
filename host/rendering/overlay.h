// Overlay: the host's text over a frame (status, help panel) and the first frame's notice.
#ifndef OVERLAY_H
#define OVERLAY_H

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

// What the overlay shows in one frame; made on the update thread, painted in every context.
struct OverlayText {
    bool shown = false;
    QStringList status; // the status panel's lines, top left
    bool helpShown = false;
    QString helpTitle;
    QStringList help; // the help panel's lines, bottom right
    QStringList notices; // short lines of what just happened, bottom left, newest last
};

// The panels' places in a picture of that many pixels, for the text given.
QRect statusPanelRect(const QSize& pixels, const OverlayText& text);
QRect helpPanelRect(const QSize& pixels, const OverlayText& text);
QRect noticePanelRect(const QSize& pixels, const OverlayText& text);

// Paints the overlay with a QPainter on the current context's framebuffer, after the scene's
// frame. Every OpenGL state the painter touches is put back, so the next frame is the same.
void paintOverlay(const QSize& pixels, const OverlayText& text);

// Clears the current framebuffer and paints a one-line notice in its middle (state put back
// as by paintOverlay).
void paintNotice(const QSize& pixels, const QString& notice);

#endif
