// WarningLimit: how many warning lines of one kind may be shown, so that a flood stays short.
#ifndef WARNINGLIMIT_H
#define WARNINGLIMIT_H

#include <QtGlobal>

// A burst of lines at once, then one line every interval; the lines held back are counted and
// told with the next line shown.
class WarningLimit {
  public:
    WarningLimit(int burst, qint64 intervalMilliseconds);

    // Whether a warning at the time now (milliseconds of a steady clock) may be shown. When
    // it may, *held is the number of warnings held back since the last one shown.
    bool allow(qint64 now, int* held);

  private:
    const int burst;
    const qint64 interval;
    double tokens;
    qint64 last = 0;
    bool started = false;
    int heldBack = 0;
};

#endif
