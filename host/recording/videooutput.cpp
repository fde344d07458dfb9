// VideoOutput: opening a writer per screen, feeding each its images, and the progress line.
#include "recording/videooutput.h"

#include <cmath>

#include "base/capture.h"
#include "base/report.h"
#include "rendering/frameloop.h"
#include "rendering/wallimages.h"

// Opens all files or none: when one screen's writer fails, clearing the list closes those already
// open and isOpen stays false.
bool VideoOutput::open(const QString& path, const QVector<QSize>& sizes, const QStringList& names,
                       int fps, int crf, QString* error) {
    writers.clear();
    for (int screen = 0; screen < sizes.size(); ++screen) {
        const QString file = names.isEmpty() ? wallFileName(path, screen, sizes.size())
                                             : screenFileName(path, names.value(screen));
        writers.push_back(std::make_unique<VideoWriter>());
        if (!writers.back()->open(file, sizes[screen], fps, crf, error)) {
            writers.clear();
            return false;
        }
    }
    return true;
}

bool VideoOutput::write(const QVector<QImage>& images, QString* error) {
    // With fewer images than writers, value gives a null image, which the writer refuses for its
    // size. When a later screen fails, the earlier ones have already taken the frame.
    for (size_t screen = 0; screen < writers.size(); ++screen)
        if (!writers[screen]->write(images.value(int(screen)), error))
            return false;
    return true;
}

bool VideoOutput::finish(QString* error) {
    bool ok = true;
    QStringList lines;
    // A failing file does not stop the loop, so the others are still completed. With several
    // failures, *error holds the last one.
    for (auto& writer : writers) {
        const int frames = writer->frames();
        if (!writer->finish(error))
            ok = false;
        else
            lines << QStringLiteral("wrote %1 (%2 frames)").arg(writer->path()).arg(frames);
    }
    writers.clear();
    reportLines(lines);
    return ok;
}

VideoSink::VideoSink(FrameLoop* loop, const QString& path, int fps, int crf)
    : loop(loop), path(path), fps(fps), crf(crf) {
    loop->setKeepEveryFrame(true);
}

void VideoSink::beforeSwap() {
    if (broken)
        return;
    const QVector<QImage> images = loop->images();
    QString error;
    // The sizes are known only once the first frame has drawn, so the files open here and not in
    // the constructor.
    if (!output.isOpen()) {
        QVector<QSize> sizes;
        for (const QImage& image : images)
            sizes << image.size();
        if (!output.open(path, sizes, loop->screenNames(), fps, crf, &error)) {
            broken = true;
            reportFailure(error);
            return;
        }
    }
    if (!output.write(images, &error)) {
        broken = true;
        reportFailure(error);
    }
}

bool VideoSink::finish(QString* error) {
    // output.finish stands first so that it runs even when broken: files that opened are completed
    // with the frames they got. After a failed open there is nothing to finish, and broken alone
    // makes the result false.
    return output.finish(error) && !broken;
}

// Progress is what the run is doing: a quiet run says none.
ProgressLine::ProgressLine(int total)
    : total(total), terminal(streamIsTerminal(1) && !reportMode().quiet) {
    clock.start();
}

QString ProgressLine::text(int frame, int total, double seconds) {
    // The average time per frame so far, times the frames to go: 3 of 10 frames after 1.5 s leave
    // 0.5 * 7 = 3.5 s, shown as 4.
    const double left = frame > 0 ? seconds / frame * (total - frame) : 0;
    return QStringLiteral("frame %1 of %2, %3 s left")
        .arg(frame)
        .arg(total)
        .arg(qMax(0.0, std::ceil(left)), 0, 'f', 0);
}

void ProgressLine::frameDone(int frame) {
    last = frame;
    if (!terminal)
        return;
    const qint64 now = clock.elapsed();
    // The last frame is shown however soon it comes. lastShown starts at -1000 so that the first
    // frame passes as well.
    if (now - lastShown < 200 && frame < total)
        return;
    lastShown = now;
    shown = true;
    reportOutput(QStringLiteral("\r\033[K") + prefixed(text(frame, total, now / 1000.0)));
}

void ProgressLine::clear() {
    if (!terminal || !shown)
        return;
    shown = false;
    // Makes the next frameDone write the line again at once, without waiting out the 200 ms.
    lastShown = -1000;
    reportOutput(QStringLiteral("\r\033[K"));
}

void ProgressLine::finish() {
    // Without a single frame done there is no line to end.
    if (!terminal || last == 0)
        return;
    reportOutput(QStringLiteral("\r\033[K") +
                 prefixed(text(last, total, clock.elapsed() / 1000.0)) + '\n');
}
