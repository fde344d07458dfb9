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

MenuPlacement::MenuPlacement(const WandProjection& projection)
    : MenuPlacement([&projection] {
          ScreenPicture straight;
          const QSize pixels = projection.pixels;
          straight.corners =
              wallCorners(projection.fovy, double(pixels.width()) / qMax(1, pixels.height()), 0);
          straight.area = QRect(QPoint(0, 0), pixels);
          return straight;
      }()) {}

MenuPlacement::MenuPlacement(const ScreenPicture& picture) : picture(picture) {
    // Only x, y and w are used: any clipping distances do.
    offAxisMatrix(picture.corners, picture.eye, 0.1, 1000, matrix);
}

bool MenuPlacement::pixelOf(double x, double y, double z, QPointF* pixel) const {
    const double clipX = matrix[0] * x + matrix[4] * y + matrix[8] * z + matrix[12];
    const double clipY = matrix[1] * x + matrix[5] * y + matrix[9] * z + matrix[13];
    const double w = matrix[3] * x + matrix[7] * y + matrix[11] * z + matrix[15];
    if (!(w > 1e-6))
        return false;
    const QRectF area(picture.area);
    *pixel = QPointF(area.left() + (clipX / w + 1) / 2 * area.width(),
                     area.top() + (1 - clipY / w) / 2 * area.height());
    return true;
}

QRectF MenuPlacement::extent(const float wand[3], const QStringList& names) const {
    const int n = names.size();
    if (n == 0)
        return QRectF();
    const double z = wand[2] - menuBeyondWand;
    const double height = (n - 1) * entryStep + entryHeight;
    // The entries span a rectangle facing the viewer; seen at a slant, its corners bound it.
    double left = 0, right = 0, top = 0, bottom = 0;
    bool first = true;
    auto take = [&](double x0, double y0, double x1, double y1) {
        left = first ? x0 : qMin(left, x0);
        top = first ? y0 : qMin(top, y0);
        right = first ? x1 : qMax(right, x1);
        bottom = first ? y1 : qMax(bottom, y1);
        first = false;
    };
    for (const double dx : {0.0, entryWidth})
        for (const double dy : {0.0, height}) {
            QPointF corner;
            if (!pixelOf(wand[0] + dx, wand[1] + dy, z, &corner))
                return QRectF();
            take(corner.x(), corner.y(), corner.x(), corner.y());
        }
    // Each label from its raster position: its ascent above, its descent below, its width.
    for (int i = 0; i < n; ++i) {
        QPointF at;
        if (!pixelOf(wand[0] + labelOffset, wand[1] + (n - 1 - i) * entryStep + labelOffset,
                     z + labelOffset, &at))
            return QRectF();
        take(at.x(), at.y() - glyphAscent, at.x() + labelWidth(names[i]), at.y() + glyphDescent);
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

bool MenuPlacement::fit(const float wand[3], const QStringList& names, float fitted[3]) const {
    return fitInto(QRectF(picture.area), wand, names, fitted);
}

bool MenuPlacement::fitBeside(const QRect& panel, const float wand[3], const QStringList& names,
                              float fitted[3]) const {
    if (panel.isEmpty())
        return fit(wand, names, fitted);
    const QRectF whole(picture.area);
    const QRectF right =
        whole & QRectF(QPointF(panel.right() + 1, whole.top()), whole.bottomRight());
    const QRectF below =
        whole & QRectF(QPointF(whole.left(), panel.bottom() + 1), whole.bottomRight());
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

namespace {

// The edges of a rect that a fit moves: x the left (0) or right (1), y the top (0) or bottom.
double edgeX(const QRectF& rect, int side) {
    return side == 0 ? rect.left() : rect.right();
}

double edgeY(const QRectF& rect, int side) {
    return side == 0 ? rect.top() : rect.bottom();
}

} // namespace

bool MenuPlacement::fitInto(const QRectF& area, const float wand[3], const QStringList& names,
                            float fitted[3]) const {
    for (int i = 0; i < 3; ++i)
        fitted[i] = wand[i];
    const QRectF inside = area.adjusted(margin, margin, -margin, -margin);
    if (names.isEmpty() || extent(wand, names).isEmpty())
        return false;
    bool moved = false;
    // Seen at a slant or at their slightly different depths, the entries and labels do not
    // follow a shift in pixels alike: each round takes the pixels' rate of change at the wand
    // and moves by it, and a few rounds settle it.
    for (int round = 0; round < 12; ++round) {
        const QRectF rect = extent(fitted, names);
        if (rect.isEmpty())
            break;
        double dx = 0, dy = 0;
        int sideX = 0, sideY = 0;
        if (rect.width() > inside.width() || rect.left() < inside.left()) {
            dx = inside.left() - rect.left();
        } else if (rect.right() > inside.right()) {
            dx = inside.right() - rect.right();
            sideX = 1;
        }
        if (rect.height() > inside.height() || rect.top() < inside.top()) {
            dy = inside.top() - rect.top();
        } else if (rect.bottom() > inside.bottom()) {
            dy = inside.bottom() - rect.bottom();
            sideY = 1;
        }
        if (std::abs(dx) < 0.01 && std::abs(dy) < 0.01)
            break;
        // A little more than the shift, so that the last round lands inside.
        const double nudge = 0.25;
        dx += dx > 0 ? nudge : dx < 0 ? -nudge : 0;
        dy += dy > 0 ? nudge : dy < 0 ? -nudge : 0;
        // How the two edges move with the wand across and up.
        const double step = 1e-3 * qMax(1.0, std::abs(double(fitted[2])));
        float across[3] = {float(fitted[0] + step), fitted[1], fitted[2]};
        float up[3] = {fitted[0], float(fitted[1] + step), fitted[2]};
        const QRectF byAcross = extent(across, names), byUp = extent(up, names);
        if (byAcross.isEmpty() || byUp.isEmpty())
            break;
        const double xx = (edgeX(byAcross, sideX) - edgeX(rect, sideX)) / step;
        const double xy = (edgeX(byUp, sideX) - edgeX(rect, sideX)) / step;
        const double yx = (edgeY(byAcross, sideY) - edgeY(rect, sideY)) / step;
        const double yy = (edgeY(byUp, sideY) - edgeY(rect, sideY)) / step;
        const double determinant = xx * yy - xy * yx;
        if (!(std::abs(determinant) > 1e-12))
            break;
        const double moveX = (dx * yy - dy * xy) / determinant;
        const double moveY = (dy * xx - dx * yx) / determinant;
        fitted[0] += float(moveX);
        fitted[1] += float(moveY);
        moved = true;
    }
    return moved;
}
