// FrameStats: counting frames and their times, and the lines that report them.
#include "rendering/framestats.h"

namespace {
// Rate and time per frame are independent: seconds is time passed, busy is the summed work. 120
// frames in 2 s with 0.6 s busy give 60.0 frames per second and 5.00 ms per frame. Zero frames or
// seconds give 0, not a division by zero.
QStringList describe(int frames, double seconds, double busy, const QVector<double>& draws) {
    const double fps = seconds > 0 ? frames / seconds : 0;
    const double ms = frames > 0 ? busy * 1000.0 / frames : 0;
    QStringList lines{QStringLiteral("%1 %2 in %3 s: %4 frames per second, %5 ms per frame")
                          .arg(frames)
                          .arg(frames == 1 ? "frame" : "frames")
                          .arg(seconds, 0, 'f', 2)
                          .arg(fps, 0, 'f', 1)
                          .arg(ms, 0, 'f', 2)};
    if (draws.size() > 1) {
        QStringList parts;
        for (int i = 0; i < draws.size(); ++i)
            parts << QStringLiteral("context %1 %2 ms")
                         .arg(i + 1)
                         .arg(frames > 0 ? draws[i] * 1000.0 / frames : 0, 0, 'f', 2);
        lines << QStringLiteral("drawing and swapping, per frame: ") + parts.join(", ");
    }
    return lines;
}
} // namespace

// The frame loop calls this after its first frame, which therefore stays out of every sum. Both
// fills also resize to the number of contexts.
void FrameStats::start(int contexts) {
    clock.start();
    count = 0;
    busy = 0;
    draws.fill(0, contexts);
    periodCount = 0;
    periodBusy = 0;
    periodDraws.fill(0, contexts);
    periodStart = 0;
}

void FrameStats::add(double busySeconds, const QVector<double>& drawSeconds) {
    // Without a start, the clock begins only now, so this frame's work counts but not the time it
    // took.
    if (!clock.isValid())
        start(drawSeconds.size());
    ++count;
    busy += busySeconds;
    ++periodCount;
    periodBusy += busySeconds;
    // Times beyond the contexts given to start are dropped.
    for (int i = 0; i < drawSeconds.size() && i < draws.size(); ++i) {
        draws[i] += drawSeconds[i];
        periodDraws[i] += drawSeconds[i];
    }
}

double FrameStats::elapsed() const {
    return clock.isValid() ? clock.nsecsElapsed() / 1e9 : 0;
}

QStringList FrameStats::summary() const {
    return describe(count, elapsed(), busy, draws);
}

QStringList FrameStats::takePeriod() {
    // Read once, so that the next period begins exactly where this one ends.
    const qint64 now = clock.isValid() ? clock.nsecsElapsed() : 0;
    const QStringList lines =
        describe(periodCount, (now - periodStart) / 1e9, periodBusy, periodDraws);
    periodStart = now;
    periodCount = 0;
    periodBusy = 0;
    // Without a size, fill keeps one entry per context.
    periodDraws.fill(0);
    return lines;
}
