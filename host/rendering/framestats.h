// FrameStats: frame counts and times for the host's frame-rate reports.
#ifndef FRAMESTATS_H
#define FRAMESTATS_H

#include <QElapsedTimer>
#include <QStringList>
#include <QVector>

// Frames per second, the time a frame takes, and, with several contexts, the time each takes
// to draw and swap its frame.
class FrameStats {
  public:
    void start(int contexts);
    // One frame done that took busySeconds of work, and drawSeconds in each context.
    void add(double busySeconds, const QVector<double>& drawSeconds);
    int frames() const { return count; }
    double elapsed() const;
    // "N frames in S s: F frames per second, T ms per frame", and with several contexts
    // "drawing and swapping, per frame: context 1 A ms, context 2 B ms, ...".
    QStringList summary() const;
    // The same for the frames since the last call, then starts a new period.
    QStringList takePeriod();

  private:
    QElapsedTimer clock;
    int count = 0;
    double busy = 0;
    QVector<double> draws;
    int periodCount = 0;
    double periodBusy = 0;
    QVector<double> periodDraws;
    qint64 periodStart = 0;
};

#endif
