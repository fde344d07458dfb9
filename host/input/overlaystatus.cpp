// OverlayStatus: the overlay's lines from the scene, the input and the menu.
#include "input/overlaystatus.h"

#include "input/input.h"
#include "input/menuwatch.h"
#include "input/selectedobject.h"
#include "rendering/frameloop.h"

namespace {
// The frame rate is taken over this much of the recent past.
const qint64 rateWindowMilliseconds = 1000;
// Fields listed at most, so that the panel stays inside the picture.
const int maxFields = 8;
// How long a notice shows, and how many show at once (the newest).
const qint64 noticeMilliseconds = 4000;
const int maxNotices = 3;
} // namespace

// The clock starts here because frame times and notice expiries are both measured on it.
OverlayStatus::OverlayStatus(SceneInterface* scene, const SceneInput* input, const MenuWatch* menu,
                             const MenuCatalog& catalog, const QString& stage)
    : scene(scene), input(input), menu(menu), catalog(catalog), stage(stage) {
    clock.start();
}

// Hands over a first text at once, before any update has run; while loop is null, afterUpdate()
// only keeps the frame times and notices current.
void OverlayStatus::paintIn(FrameLoop* frameLoop) {
    loop = frameLoop;
    loop->setOverlay(text());
}

void OverlayStatus::afterUpdate() {
    frameDone();
    // Every notice lasts equally long, so the queue is in order of expiry and checking the head is
    // enough.
    while (!notices.isEmpty() && notices.head().until <= clock.elapsed())
        notices.dequeue();
    if (loop)
        loop->setOverlay(text());
}

QStringList OverlayStatus::controls() {
    return {
        QStringLiteral("Up, Down: fly forward and back; Left, Right: step sideways"),
        QStringLiteral("Shift + Up, Down: rise and sink"),
        QStringLiteral("Ctrl + arrows: look up and down, turn left and right"),
        QStringLiteral("R: reset position and orientation; Home: back to the start view"),
        QStringLiteral("wheel: move forward and back"),
        QStringLiteral("middle drag: turn; with Shift: move"),
        QStringLiteral("- and +: halve and double the speed of wheel and drag"),
        QStringLiteral("mouse: the wand (points at objects and menu entries)"),
        QStringLiteral("left button: select the pointed object, choose the pointed entry"),
        QStringLiteral("right button: open and close the command menu"),
        QStringLiteral("O: overlay on and off; L: the objects' labels on and off"),
        QStringLiteral("/: find an object by its identifier or a field value (Enter)"),
        QStringLiteral("F1 or H: this help on and off"),
        QStringLiteral("F12 or S: screenshot"),
        QStringLiteral("W: write the scene as a scenario"),
        QStringLiteral("Esc: close the window"),
    };
}

// A notice arriving while notices are off is dropped, not kept for later. A fourth one pushes out
// the oldest of three even if its time is not up.
void OverlayStatus::notify(const QString& line) {
    if (!noticesShown)
        return;
    notices.enqueue({line, clock.elapsed() + noticeMilliseconds});
    while (notices.size() > maxNotices)
        notices.dequeue();
}

// Checks the expiry again because text() is also built outside afterUpdate(), when expired notices
// may still be queued.
QStringList OverlayStatus::noticeLines() const {
    QStringList lines;
    const qint64 now = clock.elapsed();
    for (const Notice& notice : notices)
        if (notice.until > now)
            lines << notice.line;
    return lines;
}

void OverlayStatus::frameDone() {
    const qint64 now = clock.elapsed();
    recentFrames.enqueue(now);
    // The newest time always stays, so after a pause longer than the window the rate restarts from
    // a single entry.
    while (recentFrames.size() > 1 && now - recentFrames.head() > rateWindowMilliseconds)
        recentFrames.dequeue();
}

QStringList OverlayStatus::statusLines() const {
    QStringList lines;
    QString rate = QStringLiteral("\u2013");
    if (recentFrames.size() > 1) {
        // The times bound one interval fewer than their number: 61 times spread over 1000 ms give
        // 60 / 1.0 = 60.0. With fewer than two times, or none elapsed between them, the dash
        // stays.
        const double seconds = (recentFrames.last() - recentFrames.head()) / 1000.0;
        if (seconds > 0)
            rate = QString::number((recentFrames.size() - 1) / seconds, 'f', 1);
    }
    lines << QStringLiteral("%1  %2 frames per second").arg(stage, rate);

    const SelectedObject selected = SelectedObject::read(scene, catalog);
    if (selected.selected) {
        QString type = selected.typeName.isEmpty() ? QStringLiteral("none") : selected.typeName;
        if (!selected.typed)
            type += QStringLiteral(", not in the definition");
        lines << QStringLiteral("selected: %1 (%2)").arg(selected.id, selected.className);
        lines << QStringLiteral("  type: %1").arg(type);
        lines << QStringLiteral("  at %1, %2, %3")
                     .arg(selected.position[0], 0, 'f', 2)
                     .arg(selected.position[1], 0, 'f', 2)
                     .arg(selected.position[2], 0, 'f', 2);
        int listed = 0;
        for (auto field = selected.fields.cbegin(); field != selected.fields.cend(); ++field) {
            // The count is compared before it is raised, so with 10 fields eight are listed and
            // the ninth pass writes "2 more fields"; with exactly eight no such line appears.
            if (listed++ == maxFields) {
                lines << QStringLiteral("  \u2026 %1 more fields")
                             .arg(selected.fields.size() - maxFields);
                break;
            }
            lines << QStringLiteral("  %1: %2").arg(field.key(), field.value());
        }
    } else {
        lines << QStringLiteral("selected: nothing");
    }
    if (!input->lastCommand().isEmpty())
        lines << QStringLiteral("last command: %1").arg(input->lastCommand());
    if (!feedLine.isEmpty())
        lines << feedLine;
    // The tracker and search lines come from optional callbacks; an unset one adds nothing.
    if (trackerState)
        lines << trackerState();
    if (searchLine && !searchLine().isEmpty())
        lines << searchLine();
    if (menu->isOpen())
        lines << menuLine(menu->entries());
    // This line must stay last and the menu's line directly before it, because panelWithMenu()
    // inserts its menu line at that place.
    lines << QStringLiteral("F1 or H: help");
    return lines;
}

// Shared by statusLines() and panelWithMenu(), so the line measured in advance reads the same as
// the one shown later.
QString OverlayStatus::menuLine(const QStringList& entries) {
    return entries.isEmpty()
               ? QStringLiteral("menu open: it has no entries (right button closes it)")
               : QStringLiteral("menu open: %1 entries").arg(entries.size());
}

// Works out the panel as it will be once a menu of those entries is open, so that the menu can be
// placed beside it beforehand. A hidden overlay takes no room and gives an empty rectangle.
QRect OverlayStatus::panelWithMenu(const QSize& pixels, const QStringList& entries) const {
    if (!shown)
        return QRect();
    OverlayText panels = text();
    // Replaces the rate line, which statusLines() always puts first, with fixed digits, so the
    // rectangle does not vary with the momentary rate.
    panels.status.first() = QStringLiteral("%1  888.8 frames per second").arg(stage);
    // An open menu already has its line in the status; otherwise it is added before the closing
    // help line.
    if (!menu->isOpen())
        panels.status.insert(panels.status.size() - 1, menuLine(entries));
    return statusPanelRect(pixels, panels);
}

OverlayText OverlayStatus::text() const {
    OverlayText text;
    text.shown = shown;
    // While hidden, the scene is not read and notices are left out too.
    if (!shown)
        return text;
    text.status = statusLines();
    // The extent is passed on only for an open menu, and is empty when that menu opened on a wall
    // other than the panel's.
    if (menu->isOpen())
        text.menu = menu->extent();
    text.notices = noticeLines();
    text.helpShown = helpShown;
    if (helpShown) {
        text.helpTitle = QStringLiteral("Controls");
        text.help = controls();
    }
    return text;
}
