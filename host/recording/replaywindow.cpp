// ReplayWindow: the frame timer, the keys and the time bar of a replay in windows.
#include "recording/replaywindow.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <cmath>

#include "base/report.h"
#include "recording/replay.h"
#include "rendering/renderview.h"

namespace {
// How long one tick may spend catching up or jumping, so that the window stays responsive.
const int mostMillisecondsATick = 50;
const int barCells = 30;
} // namespace

// The filter sits on every view, so keys and closing work from whichever window has them. The
// timer only sets how often tick looks at the clock; a tick may play no frame, one or several.
ReplayWindow::ReplayWindow(Replay* replay, const QVector<RenderView*>& views, int frames,
                           double seconds, std::function<Replay*()> restart)
    : restart(std::move(restart)), views(views), frames(frames), seconds(seconds) {
    for (RenderView* view : views)
        view->installEventFilter(this);
    follow(replay);
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(16);
    connect(&timer, &QTimer::timeout, this, &ReplayWindow::tick);
}

// Used for the first replay and for each one that restart returns. The filter reads the members
// when it is called, so after a change of pause, speed or overlay a call of refreshOverlay is
// enough to show it.
void ReplayWindow::follow(Replay* played) {
    replay = played;
    replay->setOverlayFilter([this](const OverlayText& recorded) {
        OverlayText text = recorded;
        text.shown = overlayShown;
        text.status << timeBar(replay->time(), this->seconds, paused, speed);
        return text;
    });
}

// Going ahead only sets the target, and tick plays up to it over as many ticks as it takes. Going
// back needs a new replay, because a replay only steps forward.
void ReplayWindow::jump(double time) {
    if (time >= replay->time()) {
        jumpTo = time;
        return;
    }
    if (!restart) {
        reportLines({QStringLiteral("the replay jumps ahead only: %1 s has been played")
                         .arg(replay->time(), 0, 'f', 1)});
        return;
    }
    Replay* again = restart();
    if (!again) {
        status = 1;
        finish();
        return;
    }
    follow(again);
    // While ended is set, tick plays nothing, so it has to be cleared for the new replay. paused
    // is kept: a replay halted by its end waits at the target.
    ended = false;
    clock = 0;
    steps = 0;
    jumpTo = time;
}

QString ReplayWindow::timeBar(double time, double seconds, bool paused, double speed) {
    // A recording of no length counts as full, which also avoids dividing by zero.
    const double part = seconds > 0 ? qBound(0.0, time / seconds, 1.0) : 1.0;
    // For 12.5 s of 50 s the part is 0.25, and 7.5 of 30 cells rounds to 8 filled and 22 empty.
    const int filled = int(std::lround(part * barCells));
    return QStringLiteral("replay %1 %2 s of %3 s, %4")
        .arg(QString(filled, QChar(0x2588)) + QString(barCells - filled, QChar(0x2591)))
        .arg(time, 0, 'f', 1)
        .arg(seconds, 0, 'f', 1)
        .arg(paused ? QStringLiteral("paused") : QStringLiteral("speed %1x").arg(speed));
}

int ReplayWindow::run() {
    replay->refreshOverlay();
    sinceTick.start();
    timer.start();
    qGuiApp->exec();
    timer.stop();
    return status;
}

void ReplayWindow::finish() {
    // The running timer marks a replay not yet left, so Esc followed by the close events of
    // several windows reports and quits once.
    if (!timer.isActive())
        return;
    reportLines({QStringLiteral("replay left at frame %1 of %2 (%3 s of %4 s)")
                     .arg(replay->frames())
                     .arg(frames)
                     .arg(replay->time(), 0, 'f', 2)
                     .arg(seconds, 0, 'f', 2)});
    timer.stop();
    qGuiApp->quit();
}

bool ReplayWindow::playFrame() {
    QString error;
    const Replay::Result result = replay->step(&error);
    if (result == Replay::Frame)
        return true;
    // The end and a failure both halt the replay but leave the windows open on the last picture. A
    // failure's status becomes what run returns.
    ended = true;
    paused = true;
    if (result == Replay::Failed)
        status = reportFailure(error);
    else
        reportLines({QStringLiteral("replay done after %1 frames; close the window to end")
                         .arg(replay->frames())});
    replay->refreshOverlay();
    return false;
}

void ReplayWindow::tick() {
    for (RenderView* view : qAsConst(views))
        if (!view->isVisible())
            return;
    const double elapsed = sinceTick.nsecsElapsed() / 1e9;
    // Restarted on paused and jumping ticks too, so that their time is not added to the clock when
    // playing goes on.
    sinceTick.restart();
    if (ended)
        return;
    QElapsedTimer spent;
    spent.start();
    // One step a tick, ahead of any jump. Setting the clock to the replay's time lets playing
    // resume from the stepped frame without a leap.
    if (steps > 0) {
        --steps;
        playFrame();
        clock = replay->time();
        replay->refreshOverlay();
        return;
    }
    if (jumpTo >= 0) {
        // Frames as fast as they draw, until the time is reached.
        while (replay->time() < jumpTo && spent.elapsed() < mostMillisecondsATick)
            if (!playFrame())
                break;
        // The end also finishes a jump, since a target past the last frame would never be reached.
        if (ended || replay->time() >= jumpTo) {
            jumpTo = -1;
            clock = replay->time();
        }
        replay->refreshOverlay();
        return;
    }
    // Tested only after steps and jumps, so that both work while paused.
    if (paused)
        return;
    // At speed 2 a tick of 16 ms moves the clock from 0 to 0.032 s; with time steps of 0.02 s the
    // loop then plays two frames and stops at 0.04 s.
    clock += elapsed * speed;
    // Each frame once the time it starts at has come (frames of no time step at once).
    while (replay->time() <= clock && spent.elapsed() < mostMillisecondsATick)
        if (!playFrame())
            break;
    // A replay that cannot keep up plays slower rather than skipping.
    clock = qMin(clock, replay->time());
}

bool ReplayWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close) {
        finish();
        // Returning false lets the window go on to close.
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Escape:
        finish();
        break;
    case Qt::Key_Space:
        paused = !paused && !ended;
        break;
    case Qt::Key_Right:
        paused = true;
        steps += ended ? 0 : 1;
        break;
    case Qt::Key_Minus:
        // Halving and doubling from 1 between 1/64 and 64 keeps the speed an exact power of two,
        // so equal presses of - and + cancel out.
        speed = qMax(1.0 / 64, speed / 2);
        break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        speed = qMin(64.0, speed * 2);
        break;
    case Qt::Key_End:
        jump(seconds);
        break;
    case Qt::Key_Home:
        jump(0);
        break;
    case Qt::Key_Left:
        jump(qMax(0.0, replay->time() - 5));
        break;
    case Qt::Key_O:
        overlayShown = !overlayShown;
        break;
    default:
        if (key->key() >= Qt::Key_1 && key->key() <= Qt::Key_9) {
            // Key 3 in a recording of 200 s jumps to 60 s.
            jump(seconds * (key->key() - Qt::Key_0) / 10.0);
            break;
        }
        return QObject::eventFilter(watched, event);
    }
    // A replay that could not start again is over.
    if (timer.isActive())
        replay->refreshOverlay();
    return true;
}
