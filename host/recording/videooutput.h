// VideoOutput: a run's frames as videos, one file per screen or wall, and the progress line.
#ifndef VIDEOOUTPUT_H
#define VIDEOOUTPUT_H

#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>
#include <vector>

#include "recording/videowriter.h"
#include "rendering/framelistener.h"

class FrameLoop;

// A video per screen, named after path as the pictures are (wallFileName, screenFileName).
class VideoOutput {
  public:
    // names: the screens' names for their files, or empty for numbered walls.
    bool open(const QString& path, const QVector<QSize>& sizes, const QStringList& names, int fps,
              int crf, QString* error);
    // One frame: one image per screen, in order.
    bool write(const QVector<QImage>& images, QString* error);
    // Completes every file and says "wrote <file> (<n> frames)" for each.
    bool finish(QString* error);
    bool isOpen() const { return !writers.empty(); }

  private:
    std::vector<std::unique_ptr<VideoWriter>> writers;
};

// The frame loop's pictures into videos: every frame keeps its images, and once all have
// drawn they go to the files, which open with the first frame at its pictures' size. A
// failure is said once; the run goes on without the video and ends with status 1.
class VideoSink : public FrameListener {
  public:
    VideoSink(FrameLoop* loop, const QString& path, int fps, int crf);
    void beforeSwap() override;
    bool finish(QString* error);
    bool failed() const { return broken; }

  private:
    FrameLoop* loop;
    QString path;
    int fps;
    int crf;
    VideoOutput output;
    bool broken = false;
};

// "frame 120 of 900, 4 s left", rewritten in place on a terminal at most a few times a
// second; nothing when standard output is not a terminal.
class ProgressLine {
  public:
    explicit ProgressLine(int total);
    void frameDone(int frame);
    // Takes the line away before other output, which frameDone then writes it under.
    void clear();
    // Writes the line a last time and ends it, on a terminal.
    void finish();
    // The line for frame of total after seconds.
    static QString text(int frame, int total, double seconds);

  private:
    int total;
    bool terminal;
    bool shown = false;
    int last = 0;
    QElapsedTimer clock;
    qint64 lastShown = -1000;
};

#endif
