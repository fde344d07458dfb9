// Overlay: painting the host's panels with QPainter on the OpenGL framebuffer.
#include "rendering/overlay.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "rendering/savedglstate.h"

namespace {

// Qt's painter keeps data that all threads share (caches of its shaders, textures and fonts)
// and does not guard it: the walls' rendering threads paint their overlays one at a time. A
// standard mutex, so that ThreadSanitizer follows it.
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

// Labels: a fixed pixel size, fully opaque up to labelFadeStart units away, then fading as
// the distance grows, to labelFaintest at most; the pictures kept per context are bounded.
const int labelPixels = 12;
const int labelPadding = 2;
const int labelLift = 10; // pixels between the object's centre and the label's lower edge
const double labelFadeStart = 50.0;
const double labelFaintest = 0.3;
const int keptLabelImages = 4096;
const QColor labelBackground(0, 0, 0, 150);

// The label's picture, rows from the bottom as glDrawPixels takes them.
QImage labelImage(const QString& text) {
    std::lock_guard<std::mutex> painting(paintingMutex);
    QFont font = overlayFont(labelPixels);
    font.setBold(true);
    const QFontMetrics metrics(font);
    const QSize size(metrics.horizontalAdvance(text) + 2 * labelPadding,
                     metrics.height() + 2 * labelPadding);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(labelBackground);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(textColour);
    painter.drawText(labelPadding, labelPadding + metrics.ascent(), text);
    painter.end();
    return image.convertToFormat(QImage::Format_RGBA8888).mirrored();
}

using WindowPos = void (*)(GLint, GLint);

// A label placed in the eye's area: its picture's lower left pixel, and how opaque it is.
struct PlacedLabel {
    const QImage* image;
    QRect rect; // OpenGL pixels from the lower left
    double alpha;
};

} // namespace

void paintLabels(const QVector<OverlayLabel>& labels, const double projection[16],
                 const double eye[3], const QRect& area, LabelImages* images) {
    if (labels.isEmpty() || area.isEmpty())
        return;
    QOpenGLContext* context = QOpenGLContext::currentContext();
    const auto windowPos =
        context ? reinterpret_cast<WindowPos>(context->getProcAddress("glWindowPos2i")) : nullptr;
    if (!windowPos)
        return;
    if (images->size() > keptLabelImages)
        images->clear();
    // Nearest first, so that where labels overlap the nearer ones stay.
    struct Candidate {
        int label;
        double distance;
    };
    QVector<Candidate> order;
    for (int i = 0; i < labels.size(); ++i) {
        const double* at = labels[i].eye;
        const double d =
            std::sqrt((at[0] - eye[0]) * (at[0] - eye[0]) + (at[1] - eye[1]) * (at[1] - eye[1]) +
                      (at[2] - eye[2]) * (at[2] - eye[2]));
        order.push_back({i, d});
    }
    std::stable_sort(order.begin(), order.end(), [](const Candidate& a, const Candidate& b) {
        return a.distance < b.distance;
    });
    QVector<PlacedLabel> placed;
    for (const Candidate& candidate : qAsConst(order)) {
        const OverlayLabel& label = labels[candidate.label];
        if (label.text.isEmpty())
            continue;
        double clip[4];
        for (int row = 0; row < 4; ++row)
            clip[row] = projection[row] * label.eye[0] + projection[4 + row] * label.eye[1] +
                        projection[8 + row] * label.eye[2] + projection[12 + row];
        if (!(clip[3] > 0) || std::fabs(clip[2]) > clip[3])
            continue; // behind the eye, or outside the clipping distances
        const double x = area.x() + (clip[0] / clip[3] + 1) / 2 * area.width();
        const double y = area.y() + (clip[1] / clip[3] + 1) / 2 * area.height();
        if (!(x >= area.left() && x <= area.right() + 1 && y >= area.top() &&
              y <= area.bottom() + 1))
            continue;
        auto image = images->find(label.text);
        if (image == images->end())
            image = images->insert(label.text, labelImage(label.text));
        const QRect rect(int(std::lround(x)) - image->width() / 2, int(std::lround(y)) + labelLift,
                         image->width(), image->height());
        bool overlaps = false;
        for (const PlacedLabel& other : qAsConst(placed))
            overlaps = overlaps || other.rect.adjusted(-1, -1, 1, 1).intersects(rect);
        if (overlaps)
            continue;
        const double alpha = candidate.distance <= labelFadeStart
                                 ? 1.0
                                 : std::max(labelFaintest, labelFadeStart / candidate.distance);
        placed.push_back({&*image, rect, alpha});
    }
    if (placed.isEmpty())
        return;

    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_PIXEL_MODE_BIT | GL_CURRENT_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    for (GLenum capability : {GL_CULL_FACE, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_ALPHA_TEST,
                              GL_LIGHTING, GL_FOG, GL_TEXTURE_2D, GL_DITHER})
        glDisable(capability);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    for (const PlacedLabel& label : qAsConst(placed)) {
        glPixelTransferf(GL_ALPHA_SCALE, float(label.alpha));
        windowPos(label.rect.x(), label.rect.y());
        glDrawPixels(label.image->width(), label.image->height(), GL_RGBA, GL_UNSIGNED_BYTE,
                     label.image->constBits());
    }
    glPopClientAttrib();
    glPopAttrib();
}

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
    // A panel that would hide entries of the open menu is left out while it is open.
    const QRectF menu = text.menu.adjusted(-1, -1, 1, 1);
    auto unlessOverMenu = [&menu](const QRect& panel) {
        return !menu.isEmpty() && menu.intersects(QRectF(panel)) ? QRect() : panel;
    };
    const QRect status = unlessOverMenu(statusPanelRect(pixels, text));
    const QRect help = unlessOverMenu(helpPanelRect(pixels, text));
    // The text is laid out in images first: text painted on the context would leave glyph
    // caches with this thread, which it frees when it ends, in the contexts' shared lists.
    QImage statusPanel = panelImage(status, text.status, statusFont(pixels));
    QImage helpPanel = panelImage(help, helpLines(text), helpFont(pixels));
    const QRect notices = unlessOverMenu(noticePanelRect(pixels, text));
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
