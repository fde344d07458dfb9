// MenuWatch: the menu's state as the updates consume the button releases, and its placement.
#include "input/menuwatch.h"

#include "input/input.h"
#include "input/menucatalog.h"
#include "input/menuplacement.h"
#include "input/selectedobject.h"
#include "sceneinterface.h"

MenuWatch::MenuWatch(SceneInterface* scene, SceneInput* input, const MenuCatalog& catalog)
    : scene(scene), input(input), catalog(catalog) {}

void MenuWatch::beforeUpdate() {
    const QSet<QString> released = input->takeReleases();
    // The update handles "button3" first (it closes an open menu), then "button1".
    bool next = open && !released.contains(QStringLiteral("button3"));
    const bool opening = released.contains(QStringLiteral("button1")) && !next;
    if (released.contains(QStringLiteral("button1")))
        next = !next;
    openAfterUpdate = next;
    if (!opening)
        return;
    const SelectedObject selected = SelectedObject::read(scene, catalog);
    openEntries = selected.menu(catalog);
    openExtent = QRectF();
    if (selected.selected)
        input->notify(QStringLiteral("left-click the sky to clear the selection"));
    const MenuPlacement placement(input->wandPicture());
    const bool onPanelWall = input->wandWall() == panelWall;
    float at[3] = {input->wand()[0], input->wand()[1], input->wand()[2]};
    if (input->wandFromPixel()) {
        // Fitted into the wand's own wall, beside the panel where that wall shows the overlay.
        const QRect panel =
            panelOf && onPanelWall ? panelOf(input->wandProjection().pixels, openEntries) : QRect();
        if (placement.fitBeside(panel, input->wand(), openEntries, at)) {
            scene->setWandPosition(at[0], at[1], at[2]);
            wandMoved = true;
        }
    }
    if (onPanelWall)
        openExtent = placement.extent(at, openEntries);
}

void MenuWatch::afterUpdate() {
    open = openAfterUpdate;
    if (!open) {
        openEntries.clear();
        openExtent = QRectF();
    }
    if (wandMoved) {
        const float* wand = input->wand();
        scene->setWandPosition(wand[0], wand[1], wand[2]);
        wandMoved = false;
    }
}
