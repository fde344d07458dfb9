// MenuPlacement: where the scene's command menu lies in the picture, and where it fits.
#ifndef MENUPLACEMENT_H
#define MENUPLACEMENT_H

#include <QRectF>
#include <QStringList>

#include "geometry/projection.h"

// The scene opens its menu two units beyond the wand, in eye coordinates, so its size in the
// picture goes with 1 / (wand distance + 2); the labels are bitmap text of a fixed size in
// pixels. The geometry here is the scene's menu code's: entries 1.5 wide and 0.4 high, 0.7
// apart from lower edge to lower edge, the first on top and the last with its lower edge at
// the anchor's height, one unit beyond the anchor; the anchor one unit beyond the wand; each
// label 0.1 right, up and nearer than its entry's lower left corner, in the 24-pixel Times
// Roman bitmap font.
class MenuPlacement {
  public:
    // The host's projection of a wall straight ahead, seen from the origin (fovy and
    // framebuffer size).
    explicit MenuPlacement(const WandProjection& projection);
    // The picture of the screen the menu is opened in, as its context draws it: the menu lies
    // in the viewer's eye coordinates, so on a turned screen it is seen at a slant.
    explicit MenuPlacement(const ScreenPicture& picture);

    // The pixels (from the top left) that a menu of those entries covers, opened with the
    // wand at wand (eye coordinates); empty for no entries, or a menu reaching behind the eye.
    QRectF extent(const float wand[3], const QStringList& names) const;
    // The wand, at the same depth, nearest to wand for which the whole menu lies inside the
    // picture (the screen's area), at least margin pixels from its edges; wand itself when the menu
    // fits there. A menu taller (wider) than the picture gets its top (left) edge at the margin, so
    // that its first entries (the starts of its labels) show. Returns true when it moved.
    bool fit(const float wand[3], const QStringList& names, float fitted[3]) const;
    // The same inside area of the picture (pixels from the top left) instead of the whole.
    bool fitInto(const QRectF& area, const float wand[3], const QStringList& names,
                 float fitted[3]) const;
    // The nearest wand for which the menu lies in the picture outside panel (the overlay's,
    // from the top left): right of it or below it, whichever moves the wand less; when it
    // fits in neither, as fit() places it. Returns true when it moved.
    bool fitBeside(const QRect& panel, const float wand[3], const QStringList& names,
                   float fitted[3]) const;

    // How many pixels wide a label is in the scene's bitmap font.
    static int labelWidth(const QString& name);

    static constexpr int margin = 4;

    // The screen's area in the picture.
    const QRect& area() const { return picture.area; }

  private:
    // Pixel of an eye point; false when it lies behind the eye.
    bool pixelOf(double x, double y, double z, QPointF* pixel) const;

    ScreenPicture picture;
    double matrix[16];
};

#endif
