// WarningLimit: a bucket of lines that refills with time.
#include "base/warninglimit.h"

#include <algorithm>

// Keeps up to burst tokens, spends one on each line allowed and regains them as time passes, by
// the clock value that the caller gives.
WarningLimit::WarningLimit(int burst, qint64 intervalMilliseconds)
    : burst(burst), interval(intervalMilliseconds), tokens(burst) {}

bool WarningLimit::allow(qint64 now, int* held) {
    // With an interval of 1000, 250 ms add 0.25 token; a clock that goes back adds none.
    if (started)
        tokens = std::min(double(burst),
                          tokens + double(std::max<qint64>(0, now - last)) / double(interval));
    started = true;
    last = now;
    if (tokens < 1) {
        ++heldBack;
        return false;
    }
    tokens -= 1;
    *held = heldBack;
    heldBack = 0;
    return true;
}
