// Sessions: the headless run and the window's frame timer.
#include "session.h"

#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <cstdio>

#include "frameloop.h"
#include "input.h"
#include "renderview.h"
#include "script.h"

namespace {

const int reportSeconds = 5;

int fail(const QString& message) {
    std::fprintf(stderr, "stagehost: %s\n", qPrintable(message));
    return 1;
}

// Writes straight to path through QImage, with no temporary file and no reason given. A null image
// counts as a failure, so callers need not test for one.
bool savePng(const QImage& image, const QString& path) {
    if (image.isNull() || !image.save(path, "PNG"))
        return false;
    std::printf("wrote %s\n", qPrintable(path));
    std::fflush(stdout);
    return true;
}

} // namespace

// Runs every frame without an event loop. A script decides the number of frames and their time
// steps; without one, options.frames steps of equal length are made. A script error returns 1
// before the summary and the output picture; both End and Quit go on to them.
int runHeadless(const HostOptions& options, FrameLoop* loop, SceneInput* input,
                const Script* script) {
    const bool wantOutput = !options.output.isEmpty();
    if (script) {
        ScriptPlayer player(*script, input, options.shotsDir);
        QString error;
        double deltaTime = 0;
        bool keepImage = false;
        ScriptPlayer::Result result;
        // The order matters: next() sets the time step and whether the picture is wanted, step()
        // draws, and only then can frameDrawn() be handed the image.
        while ((result = player.next(&deltaTime, &keepImage, &error)) == ScriptPlayer::Frame) {
            loop->step(deltaTime, keepImage);
            if (keepImage)
                player.frameDrawn(loop->image());
        }
        if (result == ScriptPlayer::Error)
            return fail(error);
    } else {
        // Only the last frame's picture is kept, and only when it will be written: with 100 frames
        // that is frame 99.
        for (int frame = 0; frame < options.frames; ++frame)
            loop->step(options.deltaTime, wantOutput && frame == options.frames - 1);
    }
    if (loop->stats().frames() > 0)
        std::printf("stagehost: %s\n", qPrintable(loop->stats().summary()));
    if (wantOutput) {
        if (!savePng(loop->image(), options.output))
            return fail(QStringLiteral("cannot write %1").arg(options.output));
    }
    return 0;
}

WindowSession::WindowSession(const HostOptions& options, FrameLoop* loop, RenderView* view,
                             SceneInput* input, const Script* script)
    : options(options), loop(loop), view(view), input(input),
      windowInput(new WindowInput(view, input)) {
    // While a script plays, the window's own input is off, so that the two do not mix in the
    // scene; frame() turns it on again when the script ends.
    if (script) {
        player = std::make_unique<ScriptPlayer>(*script, input, options.shotsDir);
        windowInput->setEnabled(false);
    }
    // The request only sets a flag, because the picture must be asked for before a frame is drawn;
    // the next frame() serves it.
    connect(windowInput, &WindowInput::screenshotRequested, this,
            [this] { wantScreenshot = true; });
    // About 60 frames per second at most; the frame's own work may make it fewer.
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(16);
    connect(&timer, &QTimer::timeout, this, &WindowSession::frame);
}

// Defined here, where script.h is included, because destroying the player needs the complete
// ScriptPlayer.
WindowSession::~WindowSession() = default;

int WindowSession::run() {
    QObject::connect(qGuiApp, &QGuiApplication::lastWindowClosed, qGuiApp, &QGuiApplication::quit);
    input->setPixelSize(view->pixelSize());
    // Started before the timer, since frame() reads its elapsed time.
    sinceReport.start();
    timer.start();
    qGuiApp->exec();
    timer.stop();
    // frame() sets this when the script fails; closing the view then ends exec() through
    // lastWindowClosed.
    return status;
}

void WindowSession::frame() {
    // Also stops a tick that still arrives after close() has hidden the window, so a finished
    // script is not asked for another step.
    if (!view->isVisible())
        return;
    double deltaTime = 0;
    bool keepImage = false;
    if (player) {
        QString error;
        const ScriptPlayer::Result result = player->next(&deltaTime, &keepImage, &error);
        if (result == ScriptPlayer::Error) {
            status = fail(error);
            view->close();
            return;
        }
        if (result == ScriptPlayer::Quit) {
            view->close();
            return;
        }
        // The tick does not return here: with the player gone it goes on below as the first
        // interactive frame, with a time step of 0 because the clock was invalidated.
        if (result == ScriptPlayer::End) {
            std::printf("stagehost: script done; the window is yours\n");
            std::fflush(stdout);
            player.reset();
            windowInput->setEnabled(true);
            sinceLastFrame.invalidate();
        }
    }
    if (!player) {
        // The real time between frames, in seconds; the first frame moves nothing.
        deltaTime = sinceLastFrame.isValid() ? sinceLastFrame.nsecsElapsed() / 1e9 : 0.0;
        sinceLastFrame.start();
    }
    // Read once, so that the frame whose picture is saved is the one that was told to keep it,
    // even if a request comes in during the step.
    const bool shot = wantScreenshot;
    loop->step(deltaTime, keepImage || shot);
    if (player && keepImage)
        player->frameDrawn(loop->image());
    if (shot) {
        wantScreenshot = false;
        screenshot();
    }
    // Checked only after a drawn frame, and reportRate() restarts the clock, so a frame that takes
    // 12 seconds brings one report, not two.
    if (sinceReport.elapsed() >= reportSeconds * 1000)
        reportRate();
}

void WindowSession::screenshot() {
    const QString name = QStringLiteral("stagehost-%1.png")
                             .arg(QDateTime::currentDateTime().toString("yyyyMMdd-hhmmss-zzz"));
    const QString path = QDir(options.shotsDir).absoluteFilePath(name);
    // A failed screenshot is only reported; the result of fail() is dropped and the session runs
    // on.
    if (!savePng(loop->image(), path))
        fail(QStringLiteral("cannot write %1").arg(path));
}

void WindowSession::reportRate() {
    sinceReport.restart();
    if (loop->stats().frames() > 0)
        std::printf("stagehost: %s\n", qPrintable(loop->stats().takePeriod()));
    std::fflush(stdout);
}
