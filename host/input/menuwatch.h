// MenuWatch: follows the scene's command menu from the host's input, and makes it fit.
#ifndef MENUWATCH_H
#define MENUWATCH_H

#include <QRect>
#include <QRectF>
#include <QSize>
#include <QStringList>
#include <functional>

#include "rendering/framelistener.h"

class MenuCatalog;
class SceneInput;
class SceneInterface;

// The scene does not say whether its menu is open, so the host follows the button releases it
// hands over as the update consumes them: "button3" closes an open menu, then "button1"
// opens or closes it. A menu that opens with the wand placed by a pixel (the mouse) where it
// would not fit in its wall's picture is opened with the wand moved to the nearest place where
// it fits in that wall, beside the overlay's panel there; right after the update the wand is back
// under the pixel. The menu's pixels on the panel's wall are kept, so that a panel over them
// yields. Opening a selected object's menu gives the hint of how to reach the scene's menu.
class MenuWatch : public FrameListener {
  public:
    MenuWatch(SceneInterface* scene, SceneInput* input, const MenuCatalog& catalog);

    // Around the scene's update, on its thread.
    void beforeUpdate() override;
    void afterUpdate() override;

    // The overlay's panel (pixels from the top left) for a picture of that size while a menu
    // of those entries is open, on wall (from 0): a menu opened there is fitted beside it.
    // None when not set.
    void setPanel(int wall, std::function<QRect(const QSize&, const QStringList&)> panel) {
        panelWall = wall;
        panelOf = std::move(panel);
    }

    bool isOpen() const { return open; }
    // The open menu's entries.
    const QStringList& entries() const { return openEntries; }
    // The open menu's pixels (from the top left) in the picture of the panel's wall; empty
    // when it opened on another wall.
    const QRectF& extent() const { return openExtent; }

  private:
    SceneInterface* scene;
    SceneInput* input;
    const MenuCatalog& catalog;
    bool open = false;
    bool openAfterUpdate = false;
    bool wandMoved = false;
    QStringList openEntries;
    QRectF openExtent;
    std::function<QRect(const QSize&, const QStringList&)> panelOf;
    int panelWall = 0;
};

#endif
