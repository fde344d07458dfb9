// Overlay: painting the host's panels with QPainter on the OpenGL framebuffer.
#include "rendering/overlay.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QOpenGLPaintDevice>
#include <QPainter>
#include <mutex>

#include "rendering/savedglstate.h"

namespace {

// Qt's painter keeps data that all threads share (caches of its shaders, textures and fonts)
// and does not guard it: the walls' rendering threads paint their overlays one at a time. A standard
// mutex, so that ThreadSanitizer follows it.
std::mutex paintingMutex;

const int margin = 8;  // from the picture's edges
const int padding = 6; // inside a panel
const QColor panelColour(0, 0, 0, 170);
const QColor textColour(255, 255, 255);
const QColor titleColour(255, 220, 120);

QFont overlayFont(int pixels) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    return font;
}

// Smaller text in small pictures, so that the panels fit there too.
QFont statusFont(const QSize& pixels) {
    return overlayFont(qBound(9, pixels.height() / 46, 13));
}

QFont helpFont(const QSize& pixels) {
    return overlayFont(qBound(9, pixels.height() / 43, 14));
}

QSize textBlock(const QFontMetrics& metrics, const QStringList& lines) {
    int width = 0;
    for (const QString& line : lines)
        width = qMax(width, metrics.horizontalAdvance(line));
    return QSize(width, lines.size() * metrics.lineSpacing());
}

// A panel never reaches past the picture's margins.
QRect clampToPicture(QRect rect, const QSize& pixels) {
    return rect.intersected(QRect(QPoint(margin, margin), pixels - QSize(2 * margin, 2 * margin)));
}

void paintLines(QPainter* painter, const QRect& panel, const QStringList& lines, int first,
                const QColor& firstColour) {
    const QFontMetrics metrics(painter->font());
    int y = panel.top() + padding + metrics.ascent();
    for (int i = 0; i < lines.size(); ++i) {
        painter->setPen(i < first ? firstColour : textColour);
        painter->drawText(panel.left() + padding, y, lines[i]);
        y += metrics.lineSpacing();
    }
}

QStringList helpLines(const OverlayText& text) {
    return QStringList{text.helpTitle, QString()} + text.help;
}

// A panel of that size with its lines, the first titled in the title colour; none for an
// empty rect.
QImage panelImage(const QRect& panel, const QStringList& lines, const QFont& font, int titled = 1) {
    if (panel.isEmpty())
        return QImage();
    QImage image(panel.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(panelColour);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    paintLines(&painter, QRect(QPoint(0, 0), panel.size()), lines, titled, titleColour);
    return image;
}

// The painter sets what it needs for itself, but not every switch of the fixed-function
// pipeline that the scene may have left on; those are off while it paints.
void plainPipeline() {
    for (GLenum capability : {GL_CULL_FACE, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_ALPHA_TEST,
                              GL_LIGHTING, GL_FOG, GL_TEXTURE_2D, GL_COLOR_MATERIAL})
        glDisable(capability);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
}

} // namespace

QRect statusPanelRect(const QSize& pixels, const OverlayText& text) {
    if (text.status.isEmpty())
        return QRect();
    const QSize block = textBlock(QFontMetrics(statusFont(pixels)), text.status);
    return clampToPicture(QRect(QPoint(margin, margin), block + QSize(2 * padding, 2 * padding)),
                          pixels);
}

QRect helpPanelRect(const QSize& pixels, const OverlayText& text) {
    if (!text.helpShown)
        return QRect();
    const QSize block = textBlock(QFontMetrics(helpFont(pixels)), helpLines(text)) +
                        QSize(2 * padding, 2 * padding);
    // Bottom right, leaving the middle of the picture, where the wand points, in sight.
    const QPoint corner(qMax(margin, pixels.width() - margin - block.width()),
                        qMax(margin, pixels.height() - margin - block.height()));
    return clampToPicture(QRect(corner, block), pixels);
}

QRect noticePanelRect(const QSize& pixels, const OverlayText& text) {
    if (text.notices.isEmpty())
        return QRect();
    const QSize block =
        textBlock(QFontMetrics(statusFont(pixels)), text.notices) + QSize(2 * padding, 2 * padding);
    // Bottom left, beside the help panel.
    const QPoint corner(margin, qMax(margin, pixels.height() - margin - block.height()));
    return clampToPicture(QRect(corner, block), pixels);
}

void paintOverlay(const QSize& pixels, const OverlayText& text) {
    if (!text.shown)
        return;
    std::lock_guard<std::mutex> painting(paintingMutex);
    const QRect status = statusPanelRect(pixels, text);
    const QRect help = helpPanelRect(pixels, text);
    // The text is laid out in images first: text painted on the context would leave glyph
    // caches with this thread, which it frees when it ends, in the contexts' shared lists.
    QImage statusPanel = panelImage(status, text.status, statusFont(pixels));
    QImage helpPanel = panelImage(help, helpLines(text), helpFont(pixels));
    const QRect notices = noticePanelRect(pixels, text);
    QImage noticePanel = panelImage(notices, text.notices, statusFont(pixels), 0);

    SavedGlState saved;
    plainPipeline();
    QOpenGLPaintDevice device(pixels);
    QPainter painter(&device);
    if (!statusPanel.isNull())
        painter.drawImage(status.topLeft(), statusPanel);
    if (!helpPanel.isNull())
        painter.drawImage(help.topLeft(), helpPanel);
    if (!noticePanel.isNull())
        painter.drawImage(notices.topLeft(), noticePanel);
    painter.end();
}

void paintNotice(const QSize& pixels, const QString& notice) {
    std::lock_guard<std::mutex> painting(paintingMutex);
    QImage layer(pixels, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::black);
    QPainter text(&layer);
    text.setRenderHint(QPainter::TextAntialiasing);
    // As large as before in a common window, smaller in small ones.
    text.setFont(overlayFont(qBound(9, pixels.height() / 13, 18)));
    text.setPen(textColour);
    text.drawText(layer.rect(), Qt::AlignCenter, notice);
    text.end();

    SavedGlState saved;
    plainPipeline();
    QOpenGLPaintDevice device(pixels);
    QPainter painter(&device);
    painter.drawImage(QPoint(0, 0), layer);
    painter.end();
}
