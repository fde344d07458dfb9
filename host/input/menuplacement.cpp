// MenuPlacement: the command menu's extent in the picture and the wand that makes it fit.
#include "input/menuplacement.h"

#include <QByteArray>
#include <cmath>

namespace {

// The scene's menu geometry, in scene units (see the class comment).
const double entryWidth = 1.5;
const double entryHeight = 0.4;
const double entryStep = 0.7;    // entry height and the gap between two entries
const double menuBeyondWand = 2; // anchor one unit beyond the wand, entries one more
const double labelOffset = 0.1;  // right, up and towards the viewer from an entry's corner

// Advance widths in pixels of the printable ASCII characters, from the space on, in the
// 24-pixel Times Roman bitmap font that the scene draws the labels in.
// clang-format off
const unsigned char glyphWidths[95] = {
    6, 8, 10, 13, 12, 19, 18, 8, 8, 8, 12, 14, 7, 14, 6, 7,
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 6, 7, 13, 14, 13, 11,
    22, 17, 16, 16, 17, 15, 14, 18, 19, 8, 11, 17, 14, 22, 18, 18,
    15, 18, 16, 13, 16, 18, 17, 23, 18, 16, 15, 8, 7, 8, 11, 13,
    7, 11, 12, 11, 12, 11, 7, 12, 13, 6, 6, 12, 6, 20, 13, 12,
    12, 12, 8, 10, 7, 13, 11, 17, 13, 11, 10, 10, 6, 10, 13};
// clang-format on
const int widestGlyph = 23; // taken for the bytes outside that range
// The font's glyphs reach this far above and below the baseline.
const int glyphAscent = 22;
const int glyphDescent = 7;

} // namespace

int MenuPlacement::labelWidth(const QString& name) {
    int width = 0;
    for (const char c : name.toLocal8Bit()) {
        const int code = static_cast<unsigned char>(c);
        width += code >= 32 && code < 127 ? glyphWidths[code - 32] : widestGlyph;
    }
    return width;
}

double MenuPlacement::focal() const {
    const double radians = projection.fovy * M_PI / 180.0;
    return projection.pixels.height() / 2.0 / std::tan(radians / 2);
}

QPointF MenuPlacement::pixelOf(double x, double y, double depth) const {
    const double f = focal();
    return QPointF(projection.pixels.width() / 2.0 + f * x / depth,
                   projection.pixels.height() / 2.0 - f * y / depth);
}

QRectF MenuPlacement::extent(const float wand[3], const QStringList& names) const {
    const int n = names.size();
    if (n == 0)
        return QRectF();
    const double depth = menuBeyondWand - wand[2];
    if (depth <= labelOffset)
        return QRectF();
    const double height = (n - 1) * entryStep + entryHeight;
    const QPointF topLeft = pixelOf(wand[0], wand[1] + height, depth);
    const QPointF bottomRight = pixelOf(wand[0] + entryWidth, wand[1], depth);
    QRectF rect(topLeft, bottomRight);
    int widest = 0;
    for (const QString& name : names)
        widest = qMax(widest, labelWidth(name));
    // The labels: the top one's ascent and the bottom one's descent, and the widest one.
    const double labelDepth = depth - labelOffset;
    const QPointF topLabel =
        pixelOf(wand[0] + labelOffset, wand[1] + (n - 1) * entryStep + labelOffset, labelDepth);
    const QPointF bottomLabel = pixelOf(wand[0] + labelOffset, wand[1] + labelOffset, labelDepth);
    rect |= QRectF(QPointF(topLabel.x(), topLabel.y() - glyphAscent),
                   QPointF(bottomLabel.x() + widest, bottomLabel.y() + glyphDescent));
    return rect;
}

bool MenuPlacement::fit(const float wand[3], const QStringList& names, float fitted[3]) const {
    return fitInto(QRectF(QPointF(0, 0), QSizeF(projection.pixels)), wand, names, fitted);
}

bool MenuPlacement::fitBeside(const QRect& panel, const float wand[3], const QStringList& names,
                              float fitted[3]) const {
    if (panel.isEmpty())
        return fit(wand, names, fitted);
    const QSizeF pixels(projection.pixels);
    const QRectF right(QPointF(panel.right() + 1, 0), QPointF(pixels.width(), pixels.height()));
    const QRectF below(QPointF(0, panel.bottom() + 1), QPointF(pixels.width(), pixels.height()));
    double best = -1;
    bool moved = false;
    for (const QRectF& area : {right, below}) {
        float candidate[3];
        const bool shifted = fitInto(area, wand, names, candidate);
        // Entries and labels at their slightly different depths: a quarter pixel's slack.
        const QRectF inside = area.adjusted(margin - 0.5, margin - 0.5, 0.5 - margin, 0.5 - margin);
        if (!inside.contains(extent(candidate, names)))
            continue;
        const double dx = candidate[0] - wand[0], dy = candidate[1] - wand[1];
        const double distance = dx * dx + dy * dy;
        if (best < 0 || distance < best) {
            best = distance;
            moved = shifted;
            for (int i = 0; i < 3; ++i)
                fitted[i] = candidate[i];
        }
    }
    if (best < 0)
        return fit(wand, names, fitted);
    return moved;
}

bool MenuPlacement::fitInto(const QRectF& area, const float wand[3], const QStringList& names,
                            float fitted[3]) const {
    for (int i = 0; i < 3; ++i)
        fitted[i] = wand[i];
    const QRectF inside = area.adjusted(margin, margin, -margin, -margin);
    const double depth = menuBeyondWand - wand[2];
    if (names.isEmpty() || depth <= labelOffset)
        return false;
    bool moved = false;
    // The entries and their labels lie at slightly different depths, so a shift in pixels
    // is not quite the same for both: a few rounds settle it.
    for (int round = 0; round < 4; ++round) {
        const QRectF rect = extent(fitted, names);
        double dx = 0, dy = 0;
        if (rect.width() > inside.width() || rect.left() < inside.left())
            dx = inside.left() - rect.left();
        else if (rect.right() > inside.right())
            dx = inside.right() - rect.right();
        if (rect.height() > inside.height() || rect.top() < inside.top())
            dy = inside.top() - rect.top();
        else if (rect.bottom() > inside.bottom())
            dy = inside.bottom() - rect.bottom();
        if (std::abs(dx) < 0.01 && std::abs(dy) < 0.01)
            break;
        // A little more than the shift, so that the last round lands inside.
        const double nudge = 0.25;
        dx += dx > 0 ? nudge : dx < 0 ? -nudge : 0;
        dy += dy > 0 ? nudge : dy < 0 ? -nudge : 0;
        // Pixels to eye units at the labels' depth, the nearer one, which moves most.
        const double scale = (depth - labelOffset) / focal();
        fitted[0] += float(dx * scale);
        fitted[1] -= float(dy * scale);
        moved = true;
    }
    return moved;
}
