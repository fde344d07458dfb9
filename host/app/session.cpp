// Sessions: the headless run and the window's frame timer.
#include "app/session.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>

#include "input/input.h"
#include "live/livefeed.h"
#include "input/overlaystatus.h"
#include "rendering/frameloop.h"
#include "rendering/renderview.h"
#include "rendering/wallimages.h"
#include "base/report.h"
#include "input/script.h"

namespace {
const int reportSeconds = 5;
// The pace of headless frames while clients are awaited.
const int frameMilliseconds = 16;
// The shortest frame of a run by the clock: 60 frames a second at most.
const qint64 frameNanoseconds = 1000000000 / 60;
} // namespace

int runHeadless(const RunOptions& options, FrameLoop* loop, SceneInput* input,
                const Script* script, LiveFeed* feed, double duration) {
    const bool wantOutput = !options.output.isEmpty();
    QString error;
    // The feed's sockets and watcher are served between frames.
    auto serve = [feed] {
        if (feed)
            QCoreApplication::processEvents();
    };
    // With clients to take, the run starts once the first has connected and ends once the
    // last has gone, with a last frame, kept.
    const bool untilClientsGo =
        feed && feed->listening() && !options.framesGiven && duration == 0;
    QTimer tick;
    if (untilClientsGo) {
        tick.start(frameMilliseconds);
        while (!feed->connected())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    if (script) {
        ScriptPlayer player(*script, input, options.shotsDir);
        player.setScreenNames(loop->screenNames());
        player.setPictureHook([loop](const QString& path) { loop->pictureWritten(path); });
        double deltaTime = 0;
        bool keepImage = false;
        ScriptPlayer::Result result;
        while ((result = player.next(&deltaTime, &keepImage, &error)) == ScriptPlayer::Frame) {
            serve();
            input->deliver();
            if (!loop->step(deltaTime, keepImage, input->wandWall(), &error))
                return reportFailure(error);
            if (keepImage)
                player.frameDrawn(loop->images());
        }
        if (result == ScriptPlayer::Error)
            return reportFailure(error);
    } else if (duration > 0) {
        // By the clock: frames at most every 1/60 s, each moving by the real time since the
        // last; the first frame that starts after the duration is the last, and is kept.
        QElapsedTimer run, sinceLast;
        run.start();
        for (int frame = 0;; ++frame) {
            const qint64 started = run.nsecsElapsed();
            const bool last = started >= qint64(duration * 1e9);
            const double deltaTime = frame == 0 ? 0.0 : sinceLast.nsecsElapsed() / 1e9;
            sinceLast.start();
            serve();
            input->deliver();
            if (!loop->step(deltaTime, wantOutput && last, input->wandWall(), &error))
                return reportFailure(error);
            if (last)
                break;
            const qint64 next = started + frameNanoseconds;
            const qint64 left = next - run.nsecsElapsed();
            if (left > 0) {
                if (feed)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, int(left / 1000000));
                const qint64 rest = next - run.nsecsElapsed();
                if (rest > 0)
                    QThread::usleep(quint64(rest / 1000));
            }
        }
    } else if (!untilClientsGo) {
        for (int frame = 0; frame < options.frames; ++frame) {
            serve();
            input->deliver();
            if (!loop->step(options.deltaTime, wantOutput && frame == options.frames - 1,
                            input->wandWall(), &error))
                return reportFailure(error);
        }
    }
    if (untilClientsGo) {
        while (!feed->ended()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            input->deliver();
            if (!loop->step(options.deltaTime, false, input->wandWall(), &error))
                return reportFailure(error);
        }
        input->deliver();
        if (!loop->step(options.deltaTime, wantOutput, input->wandWall(), &error))
            return reportFailure(error);
    }
    if (loop->stats().frames() > 0)
        reportLines(loop->stats().summary());
    if (wantOutput) {
        QStringList reasons;
        const QStringList failed =
            writeWallImages(loop->images(), options.output, WriteFailure::Stops,
                            loop->screenNames(), &reasons);
        if (!failed.isEmpty())
            return reportFailure(
                QStringLiteral("cannot write %1: %2").arg(failed.first(), reasons.first()));
    }
    return 0;
}

WindowSession::WindowSession(const RunOptions& options, FrameLoop* loop,
                             const QVector<RenderView*>& views, SceneInput* input,
                             const Script* script, const QVector<int>& screens)
    : options(options), loop(loop), views(views), screens(screens), input(input) {
    for (int wall = 0; wall < views.size(); ++wall) {
        auto* windowInput = new WindowInput(views[wall], input, screens.value(wall, wall));
        windowInputs << windowInput;
        connect(windowInput, &WindowInput::screenshotRequested, this,
                [this] { wantScreenshot = true; });
        connect(windowInput, &WindowInput::closeRequested, this, &WindowSession::finish);
        // Between frames: the frames run on this thread's timer.
        connect(windowInput, &WindowInput::scenarioSaveRequested, this, [this] {
            if (writeScenario)
                writeScenario();
        });
        connect(windowInput, &WindowInput::overlayToggled, this, [input] {
            if (OverlayStatus* status = input->overlayStatus())
                status->setShown(!status->isShown());
        });
        connect(windowInput, &WindowInput::helpToggled, this, [input] {
            if (OverlayStatus* status = input->overlayStatus())
                status->setHelpShown(!status->isHelpShown());
        });
    }
    // Notices are the window's: headless pictures stay as the frames make them.
    if (OverlayStatus* status = input->overlayStatus())
        status->setNoticesShown(true);
    if (script) {
        player = std::make_unique<ScriptPlayer>(*script, input, options.shotsDir);
        player->setScreenNames(loop->screenNames());
        player->setPictureHook([loop](const QString& path) { loop->pictureWritten(path); });
        for (WindowInput* windowInput : qAsConst(windowInputs))
            windowInput->setEnabled(false);
    }
    // About 60 frames per second at most; the frame's own work may make it fewer.
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(16);
    connect(&timer, &QTimer::timeout, this, &WindowSession::frame);
}

WindowSession::~WindowSession() = default;

int WindowSession::run() {
    for (int wall = 0; wall < views.size(); ++wall)
        input->setPixelSize(screens.value(wall, wall), views[wall]->pixelSize());
    sinceReport.start();
    timer.start();
    qGuiApp->exec();
    timer.stop();
    return status;
}

void WindowSession::finish() {
    // Frames run on this thread's timer, so no frame is under way here; the caller stops
    // the rendering threads before the windows go.
    timer.stop();
    qGuiApp->quit();
}

void WindowSession::frame() {
    for (RenderView* view : qAsConst(views))
        if (!view->isVisible())
            return;
    double deltaTime = 0;
    bool keepImage = false;
    QString error;
    if (player) {
        const ScriptPlayer::Result result = player->next(&deltaTime, &keepImage, &error);
        if (result == ScriptPlayer::Error) {
            status = reportFailure(error);
            finish();
            return;
        }
        if (result == ScriptPlayer::Quit) {
            finish();
            return;
        }
        if (result == ScriptPlayer::End) {
            reportLines({QStringLiteral("script done; the window is yours")});
            player.reset();
            for (WindowInput* windowInput : qAsConst(windowInputs))
                windowInput->setEnabled(true);
            sinceLastFrame.invalidate();
        }
    }
    if (!player) {
        // The real time between frames, in seconds; the first frame moves nothing.
        deltaTime = sinceLastFrame.isValid() ? sinceLastFrame.nsecsElapsed() / 1e9 : 0.0;
        sinceLastFrame.start();
    }
    const bool shot = wantScreenshot;
    input->deliver(deltaTime);
    if (!loop->step(deltaTime, keepImage || shot, input->wandWall(), &error)) {
        status = reportFailure(error);
        finish();
        return;
    }
    if (player && keepImage)
        player->frameDrawn(loop->images());
    if (shot) {
        wantScreenshot = false;
        screenshot();
    }
    if (sinceReport.elapsed() >= reportSeconds * 1000)
        reportRate();
}

void WindowSession::screenshot() {
    const QString name = QStringLiteral("stagehost-%1.png")
                             .arg(QDateTime::currentDateTime().toString("yyyyMMdd-hhmmss-zzz"));
    const QString path = QDir(options.shotsDir).absoluteFilePath(name);
    // A screenshot that cannot be written is said and the session goes on.
    QStringList reasons;
    const QStringList failed =
        writeWallImages(loop->images(), path, WriteFailure::GoesOn, loop->screenNames(), &reasons);
    for (int k = 0; k < failed.size(); ++k) {
        const QString line = QStringLiteral("cannot write %1: %2").arg(failed[k], reasons[k]);
        reportFailure(line);
        input->notify(line);
    }
    if (failed.isEmpty())
        input->notify(views.size() == 1
                          ? QStringLiteral("screenshot written: %1").arg(path)
                          : QStringLiteral("screenshot written: %1, one per wall").arg(path));
}

void WindowSession::reportRate() {
    sinceReport.restart();
    if (loop->stats().frames() > 0)
        reportLines(loop->stats().takePeriod());
}
